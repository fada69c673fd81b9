// Grabs one rectangle of the X screen at a fixed pace, for end-to-end scripts
// that must see what a window shows frame by frame (ImageMagick's import takes
// about 90 ms a grab here).
//
//   trashlet-frame-grabber X Y WIDTH HEIGHT INTERVAL_MS OUT_DIR [PID]
//
// Writes OUT_DIR/NNNN.ppm and prints one line per frame: the wall-clock time in
// milliseconds since the epoch (as `date +%s%3N`) and a hash of the pixels.
// Grabs until PID has ended (or once, without PID; at most 60 s).
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

bool Alive(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    // pid (comm) state ...: a zombie has ended already.
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT INTERVAL_MS OUT_DIR [PID]\n", argv[0]);
        return 2;
    }
    const auto x = static_cast<std::int16_t>(std::stoi(argv[1]));
    const auto y = static_cast<std::int16_t>(std::stoi(argv[2]));
    const auto width = static_cast<std::uint16_t>(std::stoi(argv[3]));
    const auto height = static_cast<std::uint16_t>(std::stoi(argv[4]));
    const int interval = std::stoi(argv[5]);
    const std::string outDir = argv[6];
    const std::string pid = argc == 8 ? argv[7] : "";

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    const auto started = std::chrono::steady_clock::now();
    auto next = started;
    for (int frame = 0;; ++frame) {
        const std::int64_t at = NowMs();
        auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, width, height, ~0U);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection, cookie, nullptr), &std::free);
        if (!image) {
            std::fprintf(stderr, "the grab failed\n");
            return 1;
        }
        // 24-bit depth arrives as 32-bit BGRX pixels.
        const std::uint8_t* data = xcb_get_image_data(image.get());
        std::uint64_t hash = 1469598103934665603ULL;
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.ppm", frame);
        std::ofstream out(outDir + name, std::ios::binary);
        out << "P6\n" << width << ' ' << height << "\n255\n";
        for (int i = 0; i < width * height; ++i) {
            const char rgb[3] = {static_cast<char>(data[4 * i + 2]), static_cast<char>(data[4 * i + 1]),
                                 static_cast<char>(data[4 * i])};
            out.write(rgb, 3);
            for (char byte : rgb)
                hash = (hash ^ static_cast<std::uint8_t>(byte)) * 1099511628211ULL;
        }
        std::printf("%lld %016llx\n", static_cast<long long>(at), static_cast<unsigned long long>(hash));
        std::fflush(stdout);

        if (pid.empty() || !Alive(pid) || std::chrono::steady_clock::now() - started > std::chrono::seconds(60))
            break;
        next += std::chrono::milliseconds(interval);
        std::this_thread::sleep_until(next);
    }
    xcb_disconnect(connection);
    return 0;
}
