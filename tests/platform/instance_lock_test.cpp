#include "platform/os/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace os = platform::os;

namespace {

class instance_lock : public ::testing::Test {
 protected:
  oxel::test::temp_folder folder_;
  oxel::test::scoped_environment lock_dir_{"OXEL_INSTANCE_LOCK_DIR", folder_.path()};
};

// In a forked child, with raw calls only: 0 when the child could lock the file.
int child_can_lock(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(instance_lock, same_name_twice_in_one_process_is_held) {
  EXPECT_EQ(os::acquire_instance_lock("{twice}"), os::instance_lock_result::acquired);
  EXPECT_EQ(os::acquire_instance_lock("{twice}"), os::instance_lock_result::held_elsewhere);
  EXPECT_EQ(os::acquire_instance_lock("{other}"), os::instance_lock_result::acquired);
}

TEST_F(instance_lock, lock_is_held_against_other_processes) {
  const std::string path = os::instance_lock_path("{shared}");
  EXPECT_EQ(path, folder_.file("{shared}.lock"));
  EXPECT_EQ(child_can_lock(path), 0) << "nobody holds it yet";
  ASSERT_EQ(os::acquire_instance_lock("{shared}"), os::instance_lock_result::acquired);
  EXPECT_EQ(child_can_lock(path), 1);
}

TEST_F(instance_lock, lock_held_by_another_process_is_refused) {
  const std::string path = os::instance_lock_path("{theirs}");
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    const char locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = write(ready[1], &locked, 1);
    char byte;
    n = read(release[0], &byte, 1);
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  EXPECT_EQ(os::acquire_instance_lock("{theirs}"), os::instance_lock_result::held_elsewhere);
  ASSERT_EQ(write(release[1], "x", 1), 1);
  waitpid(pid, nullptr, 0);
  // Once that process is gone the name is free again.
  EXPECT_EQ(os::acquire_instance_lock("{theirs}"), os::instance_lock_result::acquired);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(instance_lock, separators_in_names_stay_inside_the_lock_folder) {
  EXPECT_EQ(os::instance_lock_path("Global\\app/x"), folder_.file("Global_app_x.lock"));
  EXPECT_EQ(os::acquire_instance_lock("Global\\app/x"), os::instance_lock_result::acquired);
  EXPECT_TRUE(std::filesystem::exists(folder_.file("Global_app_x.lock")));
}

TEST_F(instance_lock, missing_lock_folder_fails) {
  oxel::test::scoped_environment dir("OXEL_INSTANCE_LOCK_DIR", folder_.file("missing"));
  EXPECT_EQ(os::acquire_instance_lock("{nowhere}"), os::instance_lock_result::failed);
}

TEST(instance_lock_location, falls_back_to_runtime_folder_then_tmp_per_user) {
  oxel::test::scoped_environment dir("OXEL_INSTANCE_LOCK_DIR", std::nullopt);
  {
    oxel::test::scoped_environment runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(os::instance_lock_path("{n}"), "/run/user/1000/{n}.lock");
  }
  oxel::test::scoped_environment runtime("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(os::instance_lock_path("{n}"), "/tmp/{n}-" + std::to_string(getuid()) + ".lock");
}
