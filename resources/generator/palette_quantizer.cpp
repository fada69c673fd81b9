/*
 * Chooses a palette for a picture and then maps every pixel to it. A histogram of the colours that
 * are not reserved is cut into boxes, and the mean of each box becomes one palette entry after the
 * reserved ones. A second pass gives reserved pixels their own index and sends the others to the
 * nearest of the new entries. Sorting the histogram and breaking ties by order make the result
 * repeatable.
 */
#include "resources/generator/palette_quantizer.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace artwork {
namespace {

// One distinct colour and the number of pixels that have it.
struct WeightedColour final {
    QRgb rgb;
    qint64 count;
};

struct Box final {
    std::vector<WeightedColour> colours;

    int channel(QRgb c, int ch) const { return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c); }

    // Finds the channel with the largest spread and stores that spread in `range`. Starting from
    // -1 lets the first channel win even with a spread of 0, and ties go to the earlier channel.
    // Reds from 10 to 200 beat greens from 0 to 90 with 190.
    int widestChannel(int* range) const
    {
        int best = 0;
        *range = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (const auto& c : colours) {
                lo = std::min(lo, channel(c.rgb, ch));
                hi = std::max(hi, channel(c.rgb, ch));
            }
            if (hi - lo > *range) {
                *range = hi - lo;
                best = ch;
            }
        }
        return best;
    }

    // Mean weighted by pixel count, rounded to nearest: red 10 on three pixels and 20 on one gives
    // 12.5, so 13. The box must not be empty, or this divides by zero.
    QRgb mean() const
    {
        double r = 0, g = 0, b = 0, n = 0;
        for (const auto& c : colours) {
            r += qRed(c.rgb) * double(c.count);
            g += qGreen(c.rgb) * double(c.count);
            b += qBlue(c.rgb) * double(c.count);
            n += double(c.count);
        }
        return qRgb(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5));
    }
};

// Splits the box with the widest colour range at its weighted median.
std::vector<Box> medianCut(std::vector<WeightedColour> colours, int boxes)
{
    std::vector<Box> result{Box{std::move(colours)}};
    while (int(result.size()) < boxes) {
        // `pick` stays -1 once every box is down to a single colour. The loop then ends early with
        // fewer boxes than asked for, and each colour keeps its exact value as the mean of its
        // box.
        int pick = -1, pickRange = 0, pickChannel = 0;
        for (int i = 0; i < int(result.size()); ++i) {
            if (result[i].colours.size() < 2)
                continue;
            int range = 0;
            const int ch = result[i].widestChannel(&range);
            if (range > pickRange) {
                pick = i;
                pickRange = range;
                pickChannel = ch;
            }
        }
        if (pick < 0)
            break;
        // A reference into `result`: the push_back below may move the boxes, so `all` must not be
        // used after it.
        auto& all = result[pick].colours;
        std::stable_sort(all.begin(), all.end(), [&](const WeightedColour& a, const WeightedColour& b) {
            return result[pick].channel(a.rgb, pickChannel) < result[pick].channel(b.rgb, pickChannel);
        });
        qint64 total = 0;
        for (const auto& c : all)
            total += c.count;
        qint64 running = 0;
        size_t split = 1;
        // Stops before the last colour so that both halves keep at least one. Counts 5, 1, 1, 1
        // split after the first, as 5 * 2 reaches 8; counts 1, 1, 1, 5 never get there and split
        // after the third.
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            running += all[i].count;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        Box upper{std::vector<WeightedColour>(all.begin() + qsizetype(split), all.end())};
        all.resize(split);
        result.push_back(std::move(upper));
    }
    return result;
}

// Squared distance with green weighted most and blue least. No root is needed for comparing, and
// the largest value, 9 * 255 * 255 = 585225, fits an int.
int distance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

} // namespace

QImage quantize(const QImage& opaque, const QList<QRgb>& reserved, int paletteSize)
{
    const QImage source = opaque.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> histogram;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // The top byte is forced to opaque so that the value compares equal to reserved
            // colours made with qRgb.
            const QRgb c = line[x] | 0xff000000u;
            if (!reserved.contains(c))
                ++histogram[c];
        }
    }
    std::vector<WeightedColour> colours;
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    // QHash order changes from run to run; a fixed order keeps the output the same.
    std::sort(colours.begin(), colours.end(),
              [](const WeightedColour& a, const WeightedColour& b) { return a.rgb < b.rgb; });

    QList<QRgb> palette = reserved;
    // The caller's palette size has to exceed the number of reserved colours: 256 with one
    // reserved leaves 255 boxes.
    const int freeEntries = paletteSize - int(reserved.size());
    if (!colours.empty()) {
        for (const Box& box : medianCut(std::move(colours), freeEntries)) {
            QRgb entry = box.mean();
            // A mean that lands on a reserved colour would turn transparent: nudge it.
            while (reserved.contains(entry))
                entry = qRgb(qRed(entry) + 1, qGreen(entry), qBlue(entry));
            palette.push_back(entry);
        }
    }

    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    // Remembers the answer for each distinct colour, so the palette is searched once per colour
    // and not once per pixel.
    QHash<QRgb, int> nearest;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const QRgb c = line[x] | 0xff000000u;
            // Reserved colours lead the palette, so a position in `reserved` is also the palette
            // index.
            const int reservedIndex = int(reserved.indexOf(c));
            if (reservedIndex >= 0) {
                out[x] = uchar(reservedIndex);
                continue;
            }
            auto found = nearest.constFind(c);
            if (found == nearest.constEnd()) {
                int best = int(reserved.size()), bestDistance = std::numeric_limits<int>::max();
                // The search skips the reserved entries; otherwise a near-black pixel of an icon
                // could take index 0, which stands for its transparent pixels.
                for (int i = int(reserved.size()); i < palette.size(); ++i) {
                    const int d = distance(c, palette[i]);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
                found = nearest.insert(c, best);
            }
            out[x] = uchar(*found);
        }
    }
    return indexed;
}

} // namespace artwork
