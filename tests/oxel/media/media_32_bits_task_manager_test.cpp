// The conversion helper's client against a scripted stand-in helper (request
// counting, replies out of order, silence) and against the real helper
// program (media information and conversion end to end).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/converter.h"
#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/system/folder_registry.h"
#include "oxel/video/vci_info.h"
#include "tests/support/fake_conversion_helper.h"
#include "tests/support/log_capture.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

// POSIX leaves the declaration of this variable to the program; it is handed to posix_spawn so
// that a helper started directly inherits the tests' own environment.
extern char** environ;

namespace oxel::media {
namespace {

namespace hm = helper_message;
using client = media_32_bits_task_manager;

// Folder ids the tests register their media folders under.
constexpr std::int32_t clip_folder_id = 91;
// Kept apart from the clip folder's id because the folder registry is one process-wide object. A
// test that registers this id also unregisters it before its temporary folder goes away.
constexpr std::int32_t temp_folder_id = 92;

using test::fake_helper;
using test::free_port;
using test::listening_socket;

// The client waits for its link in real time; afterwards `fake_sleep` lets
// the request loops count their waits without waiting.
void wait_for_link(client& c) {
  // At most 300 looks 10 ms apart, so about 3 s. A failing ASSERT leaves only this function:
  // client_for still returns its client and the calling test runs on with the failure recorded.
  for (int i = 0; i < 300 && !c.is_connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(c.is_connected());
}

// Counts the milliseconds a request loop asks to wait. The lambda captures a copy of the shared
// pointer, so the test reads the same counter however the client stores the function, and the
// counter lives as long as either side needs it.
struct fake_sleep {
  std::shared_ptr<long long> total = std::make_shared<long long>(0);
  client::sleep_function function() {
    return [t = total](int ms) {
      *t += ms;
      // A short real pause remains, because replies arrive from a helper running in real time.
      // Without it a loop could count its way to the silence limit before a reply had any chance
      // to come in.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
  }
};

TEST(media_32_bits_task_manager_ports, clients_take_consecutive_ports_and_start_the_helper_with_their_port) {
  // The port counter is static, shared by all clients in the process, so this expectation needs a
  // process in which no client has been created and set_next_port has not been called yet.
  EXPECT_EQ(client::get_next_port(), 8902);
  // A stand-in program that writes its arguments and ends; no real port is bound.
  test::temp_folder folder;
  const std::string program = folder.file("media_task_manager");
  {
    std::ofstream script(program);
    // The helper is called with -p and the port, so $2 is the port and each of the seven runs
    // writes a file of its own: port 9000 gives args_9000.
    script << "#!/bin/sh\necho \"$0 $*\" > \"" << folder.path() << "/args_$2\"\n";
  }
  // A file made by ofstream has no execute permission, and without it the script could not be
  // started as a program.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  client::set_program_folder(folder.path());
  const int base = free_port(10);
  // The constructor takes the port and advances the counter, so seven clients get base to base + 6
  // and the counter ends at base + 7. Setting it after the construction would come too late.
  client::set_next_port(base);
  std::vector<std::unique_ptr<client>> clients;
  for (int i = 0; i < 7; ++i) clients.push_back(std::make_unique<client>());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(clients[i]->get_port(), base + i);
    clients[i]->start_program();
  }
  EXPECT_EQ(client::get_next_port(), base + 7);
  for (int i = 0; i < 7; ++i) {
    const std::string written = folder.file("args_" + std::to_string(base + i));
    for (int wait = 0; wait < 200 && !std::filesystem::exists(written); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The shell creates the file when it opens the redirection, before echo writes into it.
    // Existence alone could therefore still mean an empty file, hence the extra pause before
    // reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(written);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, program + " -p " + std::to_string(base + i));
  }
  // Each started program is reaped once it ended: no zombie stays behind.
  for (auto& c : clients) {
    // The process id turns to -1 when the client has noticed the end of its program, which happens
    // some time after the script finished; the poll allows about 1 s for it.
    for (int wait = 0; wait < 200 && c->get_program_pid() > 0; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(c->get_program_pid(), -1);
  }
  // The program folder is static too. Left as it is, it would point later clients at a temporary
  // folder that is about to disappear.
  client::set_program_folder("");
}

// Base for the tests in which the helper is a lambda inside the test process. The lambda sees each
// received message and sends whatever replies the case needs, including wrong ones.
class fake_helper_test : public ::testing::Test {
 protected:
  void SetUp() override { client::set_program_folder(""); }
  std::unique_ptr<client> client_for(fake_helper& helper) {
    // The port has to be set before the client is built, since the constructor reads it. The link
    // wait also belongs here: tests swap in the counting sleep only after this returns, so
    // connecting gets real time.
    client::set_next_port(helper.port());
    auto c = std::make_unique<client>();
    wait_for_link(*c);
    return c;
  }
};

TEST_F(fake_helper_test, a_conversion_passes_progress_on_and_ends_on_the_end_reply) {
  fake_helper helper([](const hm::message& r, fake_helper& h) {
    if (r.type != hm::convert_request) return;
    h.send(r.id + 5, hm::convert_progress, "12");  // a late reply to another request
    h.send(r.id, hm::convert_progress, "33.3");
    h.send(r.id, hm::convert_progress, "100");
    h.send(r.id + 5, hm::convert_end);
    // No plain convert_end is sent under the request's own id in this test, so a true result also
    // covers this second kind of end reply.
    h.send(r.id, hm::convert_end_other);
  });
  auto c = client_for(helper);
  converter params;
  params.video.max_mega_pixels = 2.5;
  std::vector<double> progress;
  // The last argument is asked again and again for the wanted state: in these tests 1 runs on, 2
  // pauses and 4 aborts. Progress 12 must not reach the callback, because it was sent under id 6
  // while the request has id 1.
  ASSERT_TRUE(c->convert("/in/a b.mov", "/tmp/x/a b.vci", params, [&](double p) { progress.push_back(p); },
                         [] { return 1; }));
  EXPECT_EQ(progress, (std::vector<double>{33.3, 100.0}));
  const auto requests = helper.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].id, 1);  // the first request carries id 1
  EXPECT_EQ(requests[0].value,
            "<source_path>\n/in/a b.mov\n</source_path>\n<destination_path>\n/tmp/x/a b.vci\n</destination_path>\n");
  // The parameters travel as text in the payload, so reading them back and comparing proves that
  // the changed 2.5 megapixels and the defaults survive both directions.
  converter sent;
  std::istringstream in(requests[0].payload);
  converter::read(in, sent);
  EXPECT_TRUE(sent == params);
}

TEST_F(fake_helper_test, pause_sends_one_pause_and_one_resume_and_cancel_repeats_abort_until_the_end) {
  fake_helper helper([](const hm::message& r, fake_helper& h) {
    // The end is sent on resume only, so convert can return true here only if the client leaves
    // the pause and says so.
    if (r.type == hm::convert_resume) h.send(r.id, hm::convert_end);
  });
  auto c = client_for(helper);
  c->set_command_id(-1);  // -1 advances to 1
  int calls = 0;
  // Paused for three looks, then running: during the pause no silence builds up.
  ASSERT_TRUE(c->convert("/s", "/d", converter(), nullptr, [&] { return ++calls <= 3 ? 2 : 1; }));
  // Looks one to three return 2 and the later ones 1. Only the change of state is sent, not every
  // look, which leaves one pause and one resume.
  EXPECT_EQ(helper.count(hm::convert_pause), 1);
  EXPECT_EQ(helper.count(hm::convert_resume), 1);
  EXPECT_EQ(helper.requests().front().id, 1);

  // Holds the end back until the fourth abort has arrived. A client that sent its abort once and
  // then just waited would run into the silence limit and fail the conversion.
  fake_helper stubborn([](const hm::message& r, fake_helper& h) {
    if (r.type == hm::convert_abort && h.count(hm::convert_abort) == 4) h.send(r.id, hm::convert_end);
  });
  auto second = client_for(stubborn);
  ASSERT_TRUE(second->convert("/s", "/d", converter(), nullptr, [] { return 4; }));
  // More than four is allowed, because the client may send another abort while the end reply is
  // still on its way.
  EXPECT_GE(stubborn.count(hm::convert_abort), 4);
  // Repeated aborts carry the id of the conversion they stop rather than new ones. The id is 1
  // again because this second client counts for itself.
  for (const hm::message& m : stubborn.requests()) EXPECT_EQ(m.id, 1);
}

TEST_F(fake_helper_test, silence_ends_a_conversion_at_the_limit_and_progress_resets_it) {
  fake_helper helper([](const hm::message& r, fake_helper& h) {
    // One sign of life and then nothing: the progress reply must reach the callback and restart
    // the silence count, but must not keep the conversion alive for good.
    if (r.type == hm::convert_request) h.send(r.id, hm::convert_progress, "50");
  });
  auto c = client_for(helper);
  fake_sleep sleep;
  c->set_sleep_function(sleep.function());
  std::vector<double> progress;
  EXPECT_FALSE(c->convert("/s", "/d", converter(), [&](double p) { progress.push_back(p); }, [] { return 1; }));
  EXPECT_EQ(progress, std::vector<double>{50.0});
  // 100 ms link check, then 10 s of silence counted from the progress reply.
  EXPECT_GE(*sleep.total, 100 + client::silence_limit_ms);
  // The upper bound leaves room for a late progress reply, as counted time runs much faster than
  // real time. With a limit of 10000 ms, a reply just before the first limit starts a second full
  // one, so totals from 10100 to 20100 pass.
  EXPECT_LE(*sleep.total, 100 + 2 * client::silence_limit_ms);
}

TEST_F(fake_helper_test, media_information_takes_the_matching_reply_and_only_a_full_thumbnail) {
  test::temp_folder folder;
  { std::ofstream(folder.file("clip.mov")) << "0123456789"; }
  singleton<system::folder_registry>::get_instance()->set_folder(temp_folder_id, folder.path() + "/");
  media measured;
  measured.create_property(media_property_resolution);
  measured.set_property_value(media_property_resolution, resolution(640, 360));
  measured.create_property(media_property_name);  // file facts stay as this side read them
  measured.set_property_value(media_property_name, std::string("other.mov"));
  std::ostringstream record;
  measured.write(record);
  std::string payload_size;
  fake_helper helper([&](const hm::message& r, fake_helper& h) {
    // Two messages the client has to pass over before the good one: a well-formed reply under the
    // wrong id, which would bring an empty record, and text that does not parse at all.
    h.send(r.id + 1, hm::media_info_reply, "<media>\n\n</media>\n");
    h.send_raw("not a message" + std::string(hm::message_terminator));
    // The thumbnail's length depends on the request id: request 1 gets 100 bytes and request 2 the
    // full size, so the same item is asked for twice below.
    h.send(r.id, hm::media_info_reply, record.str(), std::string(r.id == 1 ? 100 : client::thumbnail_bytes, 'x'));
  });
  auto c = client_for(helper);
  media item;
  picture<3> thumbnail;
  ASSERT_TRUE(c->extract_media_info("clip.mov", temp_folder_id, item, thumbnail));
  EXPECT_EQ(helper.requests()[0].type, hm::media_info_request);
  EXPECT_EQ(helper.requests()[0].value, folder.path() + "/clip.mov");
  EXPECT_EQ(item.get_name(), "clip.mov");
  // The clip was written with ten characters; size and folder id come from this side's look at the
  // file, since the sent record contains neither.
  EXPECT_EQ(item.get_property_value<std::uint64_t>(media_property_size), 10u);
  EXPECT_EQ(item.get_property_value<std::uint32_t>(media_property_directory), std::uint32_t{temp_folder_id});
  EXPECT_EQ(item.get_property_value<resolution>(media_property_resolution), resolution(640, 360));
  EXPECT_TRUE(thumbnail.empty());  // 100 bytes is not a thumbnail
  ASSERT_TRUE(c->extract_media_info("clip.mov", temp_folder_id, item, thumbnail));
  EXPECT_EQ(thumbnail.width(), 256);
  EXPECT_EQ(thumbnail.byte_count(), client::thumbnail_bytes);
  // No such file: no request at all.
  EXPECT_FALSE(c->extract_media_info("missing.mov", temp_folder_id, item, thumbnail));
  EXPECT_EQ(helper.requests().size(), 2u);
  // The registry outlives the test, so the entry is removed before the temporary folder is.
  singleton<system::folder_registry>::get_instance()->unregister_folder(temp_folder_id);
}

TEST_F(fake_helper_test, a_helper_that_never_answers_or_is_missing_fails_the_request_after_the_wait) {
  test::temp_folder folder;
  { std::ofstream(folder.file("clip.mov")) << "x"; }
  singleton<system::folder_registry>::get_instance()->set_folder(temp_folder_id, folder.path() + "/");
  // Accepts the link and reads the requests but never replies, so the client cannot tell it from a
  // busy helper and has to rely on the silence limit.
  fake_helper mute([](const hm::message&, fake_helper&) {});
  auto c = client_for(mute);
  fake_sleep sleep;
  c->set_sleep_function(sleep.function());
  media item;
  picture<3> thumbnail;
  EXPECT_FALSE(c->extract_media_info("clip.mov", temp_folder_id, item, thumbnail));
  EXPECT_GE(*sleep.total, client::silence_limit_ms);

  // A folder without the program: nothing listens, the wait ends with the port in the log.
  client::set_program_folder(folder.path());
  client::set_next_port(free_port(10));
  client lonely;
  fake_sleep lonely_sleep;
  lonely.set_sleep_function(lonely_sleep.function());
  // Created after the mute helper's failure, so that only messages of the lonely client are
  // counted.
  test::log_capture log;
  EXPECT_FALSE(lonely.extract_media_info("clip.mov", temp_folder_id, item, thumbnail));
  EXPECT_FALSE(lonely.convert("/s", "/d", converter(), nullptr, [] { return 1; }));
  // One line for each of the two requests: both the media information and the conversion try the
  // link for themselves and give up with the same message.
  EXPECT_EQ(log.count(ERROR, "Unable to connect to Tavix Media Task Manager (32 bits) on port " +
                                 std::to_string(lonely.get_port())),
            2);
  // The counter runs over both failed requests together, so this is a lower bound on their
  // combined wait for a link and not the wait of a single one.
  EXPECT_GE(*lonely_sleep.total, 5000);
  client::set_program_folder("");
  singleton<system::folder_registry>::get_instance()->unregister_folder(temp_folder_id);
}

TEST_F(fake_helper_test, requests_count_their_ids_from_one_and_a_reply_alone_makes_the_answer_true) {
  test::temp_folder folder;
  { std::ofstream(folder.file("clip.mov")) << "xy"; }
  singleton<system::folder_registry>::get_instance()->set_folder(temp_folder_id, folder.path() + "/");
  // Answers the first two requests only: the third goes unanswered.
  fake_helper helper([](const hm::message& r, fake_helper& h) {
    // An empty record without a thumbnail is enough for a true result: what counts is that a reply
    // with the right id came, not what it measured.
    if (r.id <= 2) h.send(r.id, hm::media_info_reply, "<media>\n\n</media>\n");
  });
  auto c = client_for(helper);
  media item;
  picture<3> thumbnail;
  EXPECT_TRUE(c->extract_media_info("clip.mov", temp_folder_id, item, thumbnail));
  EXPECT_TRUE(c->extract_media_info("clip.mov", temp_folder_id, item, thumbnail));
  // Swapped in only for the third request. The first two should be answered and keep the real
  // waits, so a slow machine cannot push them over the limit.
  fake_sleep sleep;
  c->set_sleep_function(sleep.function());
  test::log_capture log;
  EXPECT_FALSE(c->extract_media_info("clip.mov", temp_folder_id, item, thumbnail));
  EXPECT_EQ(log.count(ERROR, "no media information for clip.mov"), 1);
  // The file facts read before the request stay.
  EXPECT_EQ(item.get_property_value<std::uint64_t>(media_property_size), 2u);
  std::vector<std::int32_t> ids;
  for (const hm::message& m : helper.requests()) ids.push_back(m.id);
  // The unanswered request uses up its id like the others, so a late reply to it could not be
  // taken for the answer to a later request.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));
  singleton<system::folder_registry>::get_instance()->unregister_folder(temp_folder_id);
}

TEST(media_32_bits_task_manager_ports, the_helper_gets_exactly_its_arguments_from_a_folder_with_shell_characters) {
  test::temp_folder base;
  // If the start went through a shell, the quotes would break the path and $(...) or the backticks
  // would run touch. Passed as a plain argument, the whole name is just characters.
  const std::string folder = base.path() + "/Media \"Tools\" & 'x' ; $(touch hit) `touch hit2`";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/media_task_manager";
  const std::string record = base.file("argv");
  {
    std::ofstream script(program);
    // The arguments go to a .part file that mv then renames, so the record appears in one step
    // with its full content and waiting for its existence is enough. Quoting "$0" and "$@" keeps
    // each argument whole, one per line.
    script << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " << record << ".part && mv " << record << ".part "
           << record << "\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  client::set_program_folder(folder);
  // A listener on the port lets the client's link end quickly.
  fake_helper listener([](const hm::message&, fake_helper&) {});
  client::set_next_port(listener.port());
  client c;
  c.start_program();
  for (int wait = 0; wait < 400 && !std::filesystem::exists(record); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Exactly three lines: the program path with all its special characters, -p and the port. A path
  // split at its spaces would give more lines or start no program at all.
  EXPECT_EQ(lines, (std::vector<std::string>{program, "-p", std::to_string(c.get_port())}));
  // Nothing of the folder name ran as a command.
  EXPECT_FALSE(std::filesystem::exists(base.file("hit")));
  EXPECT_FALSE(std::filesystem::exists(base.file("hit2")));
  // A relative touch would leave its file in the working directory of whichever shell ran it, so
  // the tests' own directory is looked at as well as the base folder.
  EXPECT_FALSE(std::filesystem::exists("hit"));
  client::set_program_folder("");
}

// The real helper program, built into the bin32 folder beside the tests.
class real_helper_test : public ::testing::Test {
 protected:
  void SetUp() override {
    client::set_program_folder(MEDIA_TASK_MANAGER_FOLDER);
    // Each test moves to a free port, so its helper does not meet a port that a previous test's
    // helper has just used.
    client::set_next_port(free_port(10));
  }
  // Runs after a failed ASSERT as well, so the static folder and the registry entry never leak
  // into the next test. Some tests here register no clip folder, so removing an absent id has to
  // be acceptable.
  void TearDown() override {
    client::set_program_folder("");
    singleton<system::folder_registry>::get_instance()->unregister_folder(clip_folder_id);
  }
  // Registers the clip's folder and returns the clip's file name.
  static std::string register_clip(const std::string& path) {
    const std::filesystem::path p(path);
    // The folder is registered with a trailing slash, as in the other set_folder calls of these
    // tests.
    singleton<system::folder_registry>::get_instance()->set_folder(clip_folder_id,
                                                                   p.parent_path().string() + "/");
    return p.filename().string();
  }
};

// Runs ffmpeg through a shell, which is why callers put the path in single quotes; the final "-"
// sends the output to the pipe. At most the given number of bytes is kept. A failed or short run
// returns fewer, which psnr_bytes then rates 0, so the comparison fails instead of reading past
// the end.
std::vector<std::uint8_t> ffmpeg_output(const std::string& arguments, std::size_t bytes) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error " + arguments + " - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::uint8_t> out(bytes);
  const std::size_t got = pipe ? std::fread(out.data(), 1, bytes, pipe) : 0;
  if (pipe) pclose(pipe);
  out.resize(got);
  return out;
}

// Peak signal-to-noise ratio in decibels over bytes. Different sizes or no data give 0 and equal
// data gives 100, which avoids a division by zero. If every byte is off by 1, the mean square is 1
// and the result about 48.1; off by 8 it is about 30.1, just above the thumbnail threshold.
double psnr_bytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  const double mse = sum / static_cast<double>(a.size());
  return mse <= 0.0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(real_helper_test, media_information_of_an_h264_clip_matches_ffmpeg) {
  // Declared outside the client's scope so that signal 0 can probe the process after the client is
  // destroyed. A zombie would still accept that signal, so the expected -1 shows that the helper
  // was also reaped.
  pid_t pid = -1;
  const std::string path = test::media_clip(
      "helper_h264_aac.mp4",
      "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=2 -f lavfi -i sine=duration=2 -ac 2 "
      "-c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p -c:a aac -shortest");
  ASSERT_FALSE(path.empty());
  const std::string name = register_clip(path);
  {
    client c;
    media item;
    picture<3> thumbnail;
    // No start_program call comes first: the request itself starts the helper and waits for the
    // link.
    ASSERT_TRUE(c.extract_media_info(name, clip_folder_id, item, thumbnail));
    // Started as "<folder>/media_task_manager -p <port>", argument by argument.
    pid = c.get_program_pid();
    ASSERT_GT(pid, 0);
    // Linux lists the arguments here with a zero byte after each one, so the comparison shows the
    // exact borders between them, which a joined command line would hide.
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, std::string(MEDIA_TASK_MANAGER_FOLDER) + "/media_task_manager" + '\0' + "-p" + '\0' +
                        std::to_string(c.get_port()) + '\0');

    EXPECT_EQ(item.get_property_value<resolution>(media_property_resolution), resolution(1280, 720));
    EXPECT_NEAR(item.get_property_value<timing::time>(media_property_duration).get_usec(), 2e6, 5e4);
    EXPECT_EQ(item.get_property_value<video::codec_type>(media_property_codec), video::codec_type{2});
    EXPECT_EQ(get_encoding_name(item.get_property_value<video::codec_type>(media_property_codec)), "H264");
    EXPECT_DOUBLE_EQ(item.get_property_value<double>(media_property_fps), 25.0);
    // The clip has one audio stream with two channels from -ac 2, so the 2 is a channel count and
    // not a number of streams.
    EXPECT_EQ(item.get_property_value<std::uint32_t>(media_property_audio), 2u);
    EXPECT_EQ(item.get_property_value<std::uint32_t>(media_property_video), 1u);
    EXPECT_EQ(item.get_name(), name);
    ASSERT_EQ(thumbnail.byte_count(), client::thumbnail_bytes);
    // The reference frame is taken at 1 s, the middle of the 2 s clip, and squeezed to 256 by 256
    // without keeping the 16:9 shape. The test pattern moves, so a thumbnail from a clearly
    // different time would score lower.
    const std::vector<std::uint8_t> expected = ffmpeg_output(
        "-ss 1 -i '" + path + "' -frames:v 1 -vf scale=256:256 -f rawvideo -pix_fmt rgb24", client::thumbnail_bytes);
    EXPECT_GE(psnr_bytes(std::vector<std::uint8_t>(thumbnail.data(), thumbnail.data() + thumbnail.byte_count()),
                         expected),
              30.0);

    // The helper listens on 127.0.0.1 only: another loopback address is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in other{};
    other.sin_family = AF_INET;
    other.sin_port = htons(static_cast<std::uint16_t>(c.get_port()));
    other.sin_addr.s_addr = htonl(0x7f000002);
    EXPECT_NE(::connect(probe, reinterpret_cast<sockaddr*>(&other), sizeof other), 0);
    ::close(probe);

    // A second start while the helper runs starts nothing.
    c.start_program();
    EXPECT_EQ(c.get_program_pid(), pid);
  }
  // The client's end ends its helper and reaps it.
  EXPECT_EQ(::kill(pid, 0), -1);
}

// A model file has nothing for the helper to measure: it is answered with
// the file's own facts, as a library item, not refused.
TEST_F(real_helper_test, a_model_file_is_answered_without_measured_facts) {
  test::temp_folder folder;
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // request looks at the file.
  std::ofstream(folder.file("stage.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string name = register_clip(folder.file("stage.obj"));
  client c;
  media item;
  picture<3> thumbnail;
  ASSERT_TRUE(c.extract_media_info(name, clip_folder_id, item, thumbnail));
  EXPECT_EQ(item.get_name(), name);
  EXPECT_FALSE(item.has_property(media_property_resolution));
  EXPECT_FALSE(item.has_property(media_property_duration));
}

TEST_F(real_helper_test, a_prores_clip_converts_to_vci_matching_ffmpeg_and_a_killed_helper_fails_the_request) {
  const std::string path = test::media_clip(
      "helper_prores.mov",
      "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le");
  ASSERT_FALSE(path.empty());
  test::temp_folder out;
  client c;
  std::vector<double> progress;
  ASSERT_TRUE(c.convert(path, out.file("clip.vci"), converter(), [&](double p) { progress.push_back(p); },
                        [] { return 1; }));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100.0);
  std::ifstream info_file(out.file("clip.vci"));
  video::vci_info info;
  info_file >> info;
  // Format 3 is the one compared below as uyvy422 with two bytes per pixel, which makes a frame
  // 320 * 240 * 2 = 153600 bytes.
  EXPECT_EQ(info.video_format, 3);
  EXPECT_EQ(info.video_width, 320);
  EXPECT_EQ(info.video_height, 240);
  ASSERT_EQ(info.frame_count, 25);
  EXPECT_DOUBLE_EQ(info.frame_rate, 25.0);
  // The frames are in a second file named after the target, clip.vci giving clip0.vcd, one
  // directly after the other without anything between them.
  std::ifstream data(out.file("clip0.vcd"), std::ios::binary);
  test::ffmpeg_frames reference(path, 320, 240, "uyvy422", 2);
  std::vector<std::uint8_t> expected;
  std::vector<std::uint8_t> frame(320 * 240 * 2);
  int frames = 0;
  // Both sides move on by one frame per round, so a missing or doubled frame shifts the rest and
  // fails the comparison. The count afterwards catches a reference that stopped early, which would
  // otherwise pass with few or no checks.
  while (reference.next(expected)) {
    ASSERT_TRUE(data.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size())));
    EXPECT_GE(psnr_bytes(frame, expected), 40.0) << "frame " << frames;
    ++frames;
  }
  EXPECT_EQ(frames, 25);

  // The converted clip's own information, through the same helper.
  singleton<system::folder_registry>::get_instance()->set_folder(clip_folder_id, out.path() + "/");
  media item;
  picture<3> thumbnail;
  ASSERT_TRUE(c.extract_media_info("clip.vci", clip_folder_id, item, thumbnail));
  EXPECT_EQ(item.get_property_value<video::codec_type>(media_property_codec), video::codec_type{1});
  EXPECT_EQ(item.get_property_value<resolution>(media_property_resolution), resolution(320, 240));
  EXPECT_EQ(thumbnail.byte_count(), client::thumbnail_bytes);

  // The helper dies mid-way: the request ends at the silence limit, the
  // dead helper is reaped and the next request starts a new one.
  const pid_t pid = c.get_program_pid();
  ASSERT_GT(pid, 0);
  fake_sleep sleep;
  c.set_sleep_function(sleep.function());
  bool killed = false;
  // The state callback serves as a hook into the running conversion. It kills on the first look
  // only, because once the helper is reaped the system may give its id to another process.
  EXPECT_FALSE(c.convert(path, out.file("again.vci"), converter(), nullptr, [&] {
    if (!killed) ::kill(pid, SIGKILL);
    killed = true;
    return 1;
  }));
  EXPECT_GE(*sleep.total, client::silence_limit_ms);
  // The counted waits above took little real time, so noticing the dead process gets up to 1 s of
  // its own here.
  for (int wait = 0; wait < 200 && c.get_program_pid() == pid; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(c.get_program_pid(), -1);
  // The counting sleep has to go before the next request: the new helper needs real time to start
  // and listen, which counted waits would not give it.
  c.set_sleep_function(nullptr);
  ASSERT_TRUE(c.extract_media_info("clip.vci", clip_folder_id, item, thumbnail));
  EXPECT_GT(c.get_program_pid(), 0);
  EXPECT_NE(c.get_program_pid(), pid);
}

TEST_F(real_helper_test, conversion_parameters_shape_the_clip) {
  const std::string path = test::media_clip(
      "helper_prores.mov",
      "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le");
  ASSERT_FALSE(path.empty());
  // One row of the table below: five converter settings, then what the written clip must report.
  // For the row whose codec writes no clip, the expected values are zeros that are never looked
  // at.
  struct shape_case {
    const char* name;
    std::int32_t codec;
    double max_mega_pixels;
    double split_right;  // the split box keeps x from 0 to this
    std::int64_t frame_rate;
    std::uint32_t pixel_format;
    int width, height, format;
    double fps;
  };
  // The source has 320 * 240 = 76800 pixels. A limit of 0.0192 megapixels allows 19200, a quarter,
  // so both sides are halved to 160 by 120. A rate of -1 keeps the source's 25, 30 is taken as it
  // is and 29970 is read as thousandths, giving 29.97.
  const shape_case cases[] = {
      {"limit", 1, 0.0192, 1.0, -1, 2, 160, 120, 2, 25.0},
      {"split", 1, 20.0, 0.5, 30, 1, 160, 240, 1, 30.0},
      {"rate_in_thousandths", 1, 20.0, 1.0, 29970, 3, 320, 240, 3, 29.97},
      {"other_codec", 2, 20.0, 1.0, -1, 0, 0, 0, 0, 0.0},
  };
  test::temp_folder out;
  client c;
  for (const shape_case& k : cases) {
    SCOPED_TRACE(k.name);
    converter params;
    params.video.codec = k.codec;
    params.video.max_mega_pixels = k.max_mega_pixels;
    params.video.default_frame_rate = k.frame_rate;
    params.video.vci_pixel_format = k.pixel_format;
    // Vertices 2 and 3 form the right edge of the box, in fractions of the picture. Moving both to
    // 0.5 keeps the left half, while 1.0 keeps the full width.
    params.video.split_bb.set_vertex(2, math::vector<2, double>(k.split_right, 1.0));
    params.video.split_bb.set_vertex(3, math::vector<2, double>(k.split_right, 0.0));
    const std::string target = out.file(std::string(k.name) + ".vci");
    ASSERT_TRUE(c.convert(path, target, params, nullptr, [] { return 1; }));
    // With another codec the conversion still reports success but leaves no .vci behind, so there
    // is nothing further to compare.
    if (k.codec != 1) {
      EXPECT_FALSE(std::filesystem::exists(target));
      continue;
    }
    std::ifstream info_file(target);
    video::vci_info info;
    info_file >> info;
    EXPECT_EQ(info.video_width, k.width);
    EXPECT_EQ(info.video_height, k.height);
    EXPECT_EQ(info.video_format, k.format);
    EXPECT_NEAR(info.frame_rate, k.fps, 1e-9);
    // Still 25 frames at every rate: the new rate only changes how fast they play, and no frame is
    // added or dropped. At 30 per second the one-second clip lasts about 0.83 s.
    EXPECT_EQ(info.frame_count, 25);
    EXPECT_EQ(info.original_video_width, 320);
    EXPECT_EQ(info.get_split_parameters() != nullptr, k.split_right < 1.0);
    if (k.split_right < 1.0) {
      // The source is 320 by 240; half of 320 gives a kept width of 160, the height stays 240 and
      // the kept part starts at 0, 0.
      const video::vci_split_parameters expected{320, 240, 160, 240, 0, 0};
      EXPECT_EQ(*info.get_split_parameters(), expected);
      // The kept left half matches ffmpeg's crop of the first frame, stored
      // bottom row first as BGR frames are.
      std::ifstream data(out.file(std::string(k.name) + "0.vcd"), std::ios::binary);
      std::vector<std::uint8_t> frame(160 * 240 * 3);
      ASSERT_TRUE(data.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size())));
      const auto reference = ffmpeg_output(
          "-i '" + path + "' -frames:v 1 -vf crop=160:240:0:0,vflip -f rawvideo -pix_fmt bgr24", frame.size());
      EXPECT_GE(psnr_bytes(frame, reference), 35.0);
    }
  }
}

TEST_F(real_helper_test, a_malformed_message_gets_one_log_line_and_no_reply) {
  test::temp_folder folder;
  // The helper alone, its standard error in a file.
  const std::string errors = folder.file("helper.err");
  const int port = free_port();
  const std::string program = std::string(MEDIA_TASK_MANAGER_FOLDER) + "/media_task_manager";
  const std::string port_text = std::to_string(port);
  // posix_spawn wants non-const pointers and a null at the end. The entries point into program and
  // port_text, so both strings must stay alive and unchanged until the spawn call.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("-p"),
                             const_cast<char*>(port_text.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Talk to it directly: garbage, then a request. Bounded wait for its
  // listener (a start under the sanitizers on a busy machine can take seconds),
  // given up as soon as the helper has ended.
  int fd = -1;
  // With WNOHANG, waitpid returns 0 while the helper is running. If it has ended, the loop stops
  // with fd still -1 and the test fails at once instead of after 3000 tries of 10 ms, about 30 s.
  for (int attempt = 0; attempt < 3000 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++attempt) {
    // Each try uses a new socket, because the state of a socket after a failed connect is not
    // something portable code can build on.
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    ::close(fd);
    fd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(fd, 0);
  // The first message breaks off after its command type but still has a terminator, so the helper
  // can find where the next one begins. Both go out in one send, which makes the helper split the
  // stream itself. The requested file does not exist, and a reply is expected all the same.
  const std::string bytes = "<command>\n<command_type>\n0\n</command_type>" + std::string(hm::message_terminator) +
                            hm::build_message(77, hm::media_info_request, folder.file("none.mov"), "") +
                            hm::message_terminator;
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  std::string received;
  char buffer[4096];
  // A reply may arrive in several pieces, so data is collected until a terminator is found, even
  // one cut in two by a read. Five seconds without data, an error or a closed link end the loop,
  // and the parse check below then fails.
  while (received.find(hm::message_terminator) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  // Quitting and waiting come before the checks of the reply, since a failed ASSERT there would
  // leave the test with the helper still running.
  const std::string quit = hm::build_message(0, hm::quit, "", "") + hm::message_terminator;
  ::send(fd, quit.data(), quit.size(), MSG_NOSIGNAL);
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(fd);
  hm::message reply;
  ASSERT_EQ(hm::parse_message(received.substr(0, received.find(hm::message_terminator)), reply), 1);
  EXPECT_EQ(reply.id, 77);  // the first reply answers the good request
  EXPECT_EQ(reply.type, hm::media_info_reply);
  std::ifstream in(errors);
  int malformed = 0;
  // Read after the helper has ended, so its error output is complete. Exactly one line shows that
  // the bad message was reported and the good request was not.
  for (std::string line; std::getline(in, line);) malformed += line.find("malformed") != std::string::npos ? 1 : 0;
  EXPECT_EQ(malformed, 1);
}

}  // namespace
}  // namespace oxel::media
