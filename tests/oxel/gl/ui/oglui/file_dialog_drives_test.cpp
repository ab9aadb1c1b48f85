// The drives the folder tree offers: the root and the mount points of disks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/logical_drives_internal.h"

namespace oxel::win32 {
namespace {

using strings = std::vector<std::string>;

// Entries for proc and tmpfs are no disks, /etc/hosts is a mount on a file, and the line without
// fields is skipped. The text \040 is the octal code mount tables use for a blank.
TEST(file_dialog_drives, disks_mounted_on_folders_follow_the_root_once_each) {
  const std::string table =
      "/dev/vda / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/show\\040disk vfat rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/vda /etc/hosts ext4 rw 0 0\n"
      "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
      "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
      "broken line\n";
  // Answers the folder question from a fixed set, so the test does not touch the disk.
  const std::set<std::string> folders{"/media/show disk", "/mnt/backup"};
  const strings drives =
      detail::drives_from_mounts(table, [&](const std::string& p) { return folders.count(p) > 0; });
  EXPECT_EQ(drives, (strings{"/", "/media/show disk", "/mnt/backup"}));
}

TEST(file_dialog_drives, this_system_always_offers_its_root_first) {
  // Reads the real system, so only the root is certain.
  const strings drives = get_logical_drives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0], "/");
}

}  // namespace
}  // namespace oxel::win32
