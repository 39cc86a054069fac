/*
 * Checks that ParseMountInfo turns text in the kernel's mountinfo layout into MountEntry records,
 * and that IsRemovableStorageType picks out the file system types of removable drives. The
 * table-driven cases each feed a single line and compare the mount point, root and type, which the
 * parser gets from the fields after the " - " separator. Octal escapes in paths are decoded, and
 * lines that cannot be parsed are dropped without stopping the parse.
 */
#include "platform/MountInfo.h"

#include <gtest/gtest.h>

namespace kalmo {
namespace {

// One mount table line and what parsing it should give; when parsed is false the three strings are
// not looked at.
struct MountLineCase {
    const char* label;
    std::string line;
    bool parsed;
    std::string mountPoint;
    std::string root;
    std::string type;
};

void PrintTo(const MountLineCase& c, std::ostream* os) {
    *os << c.label;
}

class MountLineTest : public testing::TestWithParam<MountLineCase> {};

TEST_P(MountLineTest, Fields) {
    const MountLineCase& c = GetParam();
    const std::vector<MountEntry> entries = ParseMountInfo(c.line);
    // A bad line gives no entry at all rather than an empty one, so the count alone tells whether
    // it parsed.
    ASSERT_EQ(entries.size(), c.parsed ? 1u : 0u);
    if (c.parsed) {
        // Every good line here starts with a nonzero id (36, 66, 70), so a zero would mean the
        // first field was not read.
        EXPECT_NE(entries[0].id, 0u);
        EXPECT_EQ(entries[0].mountPoint, c.mountPoint);
        EXPECT_EQ(entries[0].root, c.root);
        EXPECT_EQ(entries[0].type, c.type);
    }
}

// Traced from the escape cases: \040 becomes a blank and \0400 a blank then "0", while \4 (too few
// digits) and \777 (above 255) stay as written.
INSTANTIATE_TEST_SUITE_P(
    Table, MountLineTest,
    testing::Values(
        MountLineCase{"NoOptionalFields", "36 35 8:17 / /media/anna/TOMTOM rw,nosuid - vfat /dev/sdb1 rw",
                      true, "/media/anna/TOMTOM", "/", "vfat"},
        MountLineCase{"SeveralOptionalFields",
                      "66 46 0:40 / /mnt/nav rw shared:7 master:1 propagate_from:2 - fuse.fusefat fusefat rw",
                      true, "/mnt/nav", "/", "fuse.fusefat"},
        MountLineCase{"EscapedBlankTabNewlineBackslash",
                      R"(70 1 8:1 /sub /media/My\040Card\011x\012y\134z rw - exfat /dev/sdc1 rw)", true,
                      "/media/My Card\tx\ny\\z", "/sub", "exfat"},
        // Only three octal digits that make a byte are an escape.
        MountLineCase{"BackslashWithoutEscape", R"(70 1 8:1 / /m\x\4\0400\777 rw - vfat s rw)", true,
                      "/m\\x\\4 0\\777", "/", "vfat"},
        MountLineCase{"NoSeparator", "36 35 8:17 / /media/x rw shared:1 vfat /dev/sdb1 rw", false, "", "",
                      ""},
        MountLineCase{"NoType", "36 35 8:17 / /media/x rw -", false, "", "", ""},
        MountLineCase{"DeviceNotNumbers", "36 35 sda / /media/x rw - vfat /dev/sda rw", false, "", "", ""},
        MountLineCase{"TooShort", "36 35 8:17 /", false, "", "", ""}),
    [](const testing::TestParamInfo<MountLineCase>& c) { return std::string(c.param.label); });

TEST(MountInfoTest, KeepsOrderAndDeviceAndPassesOverBadLines) {
    // The parse should keep the three good lines in input order, skipping the broken and empty
    // ones and taking the last line without a line feed; "259:3" splits into major 259 and minor
    // 3.
    const std::string table = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                              "broken line\n"
                              "\n"
                              "90 27 259:3 / /media/b rw - ntfs3 /dev/nvme0n1p3 rw\n"
                              "91 27 8:33 / /media/a rw - vfat /dev/sdc1 rw"; // no line feed at the end
    const std::vector<MountEntry> entries = ParseMountInfo(table);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].mountPoint, "/proc");
    EXPECT_EQ(entries[1].mountPoint, "/media/b");
    EXPECT_EQ(entries[1].major, 259u);
    EXPECT_EQ(entries[1].minor, 3u);
    EXPECT_EQ(entries[2].mountPoint, "/media/a");
}

TEST(MountInfoTest, RemovableStorageTypesOnly) {
    for (const char* type :
         {"vfat", "msdos", "fuse.fusefat", "exfat", "ntfs", "ntfs3", "fuseblk", "hfsplus"}) {
        EXPECT_TRUE(IsRemovableStorageType(type)) << type;
    }
    // The match is exact: "VFAT" and "vfat " fail, as do network, memory-backed and kernel file
    // systems.
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "proc", "sysfs", "tmpfs", "ext4",
                             "btrfs", "autofs", "fuse", "VFAT", "vfat "}) {
        EXPECT_FALSE(IsRemovableStorageType(type)) << type;
    }
}

} // namespace
} // namespace kalmo
