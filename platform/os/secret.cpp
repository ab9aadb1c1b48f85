#include "platform/os/secret.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform::os {
namespace {

constexpr std::string_view marker = "sealed1:";
constexpr const char* key_file_name = "secret.key";
constexpr const char* program_folder = "varelo_drevan";
using key_bytes = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::string environment(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? text : "";
}

std::string config_folder() {
  std::string config = environment("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') return config;
  std::string home = environment("HOME");
  if (home.empty())
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) home = entry->pw_dir;
  return (home.empty() ? std::string(".") : home) + "/.config";
}

bool read_all(int fd, unsigned char* to, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, to + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int fd, const unsigned char* from, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, from + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the key at the path; none when there is no whole key there.
std::optional<key_bytes> read_key(const std::string& path) {
  key_bytes key{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const bool read = read_all(fd, key.data(), key.size());
  ::close(fd);
  if (!read) return std::nullopt;
  return key;
}

// The user's key; made (owner-only) when there is none. The new key is
// written whole to a file of its own and then linked to the key's name, so
// that the key file is never seen half written; two processes that race for
// the first key agree: only one link succeeds, the other reads its key.
std::optional<key_bytes> user_key() {
  if (sodium_init() < 0) return std::nullopt;
  const std::string folder = config_folder() + "/" + program_folder;
  ::mkdir(config_folder().c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/" + key_file_name;
  if (std::optional<key_bytes> existing = read_key(path)) return existing;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::nullopt;
  key_bytes key{};
  randombytes_buf(key.data(), key.size());
  const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  const bool linked = written && ::link(temporary.c_str(), path.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temporary.c_str());
  if (linked) return key;
  if (!written || link_error != EEXIST) return std::nullopt;
  // Another process made the key first: its key is the user's.
  return read_key(path);
}

}  // namespace

std::string secret_key_path() { return config_folder() + "/" + program_folder + "/" + key_file_name; }

bool is_protected_secret(std::string_view stored) { return stored.substr(0, marker.size()) == marker; }

std::string protect_secret(std::string_view plain) {
  const std::optional<key_bytes> key = user_key();
  if (!key) return {};
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  const std::string message(plain);  // never a null pointer, even when empty
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.c_str()),
                        message.size(), nonce, key->data());
  std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return std::string(marker) + text;
}

std::optional<std::string> unprotect_secret(std::string_view stored) {
  if (!is_protected_secret(stored)) return std::nullopt;
  const std::string_view text = stored.substr(marker.size());
  if (text.empty()) return std::nullopt;
  std::vector<unsigned char> sealed(text.size());
  std::size_t size = 0;
  if (sodium_init() < 0 ||
      sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return std::nullopt;
  const std::optional<key_bytes> key = user_key();
  if (!key) return std::nullopt;
  const unsigned char* nonce = sealed.data();
  std::string plain(size - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 size - crypto_secretbox_NONCEBYTES, nonce, key->data()) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace platform::os
