// The mount table parser and the volume list on arbitrary text. Besides not
// crashing, every parsed entry must come back unchanged when written out
// again in mountinfo form, and the volume list must hold each device once,
// in byte order.
#include "trash/linux/mount_table.h"
#include "trash/linux/volumes.h"
#include "tests/support/mountinfo_text.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace {

using testing_support::escape_mountinfo_field;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = trash::parse_mountinfo(text);

    std::string written;
    for (const auto& e : entries)
        written += "1 0 " + std::to_string(e.major) + ":" + std::to_string(e.minor) + " " + escape_mountinfo_field(e.root) + " "
                   + escape_mountinfo_field(e.mount_point) + " " + escape_mountinfo_field(e.options) + " - " + escape_mountinfo_field(e.fs_type) + " "
                   + escape_mountinfo_field(e.source) + " rw\n";
    const auto again = trash::parse_mountinfo(written);
    check(again.size() == entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& a = entries[i];
        const auto& b = again[i];
        check(a.major == b.major && a.minor == b.minor && a.root == b.root && a.mount_point == b.mount_point
              && a.options == b.options && a.fs_type == b.fs_type && a.source == b.source);
    }

    const auto volumes = trash::list_volumes(entries);
    std::set<std::pair<unsigned, unsigned>> devices;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        check(!volumes[i].top_dir.empty() && volumes[i].top_dir[0] == '/');
        check(devices.insert({volumes[i].major, volumes[i].minor}).second);
        if (i > 0)
            check(volumes[i - 1].top_dir < volumes[i].top_dir);
    }
    return 0;
}
