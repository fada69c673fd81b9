#pragma once

#include "framework/metafile/GdiSink.h"

#include <optional>
#include <variant>
#include <vector>

namespace metafile {

// The metafile's object table: pens, brushes and fonts by index. Palettes and
// regions take a slot too (so later indices stay right) but draw nothing.
class ObjectTable final {
public:
    struct Other {};
    using Object = std::variant<Other, Pen, Brush, Font>;

    explicit ObjectTable(std::size_t initialSlots)
        : slots_(std::min(initialSlots, kMaxObjects)) {}

    // WMF: the lowest free slot takes the object; the table grows when full.
    template <class Kind>
    void AddAtLowestFree(Kind object)
    {
        // Made in place as its own kind: GCC 12 at -O3 takes a moved variant
        // for one that may be uninitialised.
        for (auto& slot : slots_) {
            if (!slot) {
                slot.emplace(std::in_place_type<Kind>, std::move(object));
                return;
            }
        }
        if (slots_.size() < kMaxObjects)
            slots_.emplace_back(std::in_place, std::in_place_type<Kind>, std::move(object));
    }

    // EMF: the record names the slot.
    void Put(std::uint32_t index, Object object)
    {
        if (index >= kMaxObjects)
            return;
        if (index >= slots_.size())
            slots_.resize(index + 1);
        slots_[index] = std::move(object);
    }

    void Delete(std::uint32_t index)
    {
        if (index < slots_.size())
            slots_[index].reset();
    }

    // Selecting an empty or unknown slot does nothing, as in GDI.
    void Select(std::uint32_t index, GdiSink& sink) const
    {
        if (index >= slots_.size() || !slots_[index])
            return;
        SelectObject(*slots_[index], sink);
    }

    static void SelectObject(const Object& object, GdiSink& sink)
    {
        if (const auto* pen = std::get_if<Pen>(&object))
            sink.SelectPen(*pen);
        else if (const auto* brush = std::get_if<Brush>(&object))
            sink.SelectBrush(*brush);
        else if (const auto* font = std::get_if<Font>(&object))
            sink.SelectFont(*font);
    }

private:
    std::vector<std::optional<Object>> slots_;
};

}  // namespace metafile
