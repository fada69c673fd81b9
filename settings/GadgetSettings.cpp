/*
 * Carries the settings between a GadgetSettings object and the settings file by walking one table
 * of keys, so that reading and writing share names and order. Each table entry holds a pointer to
 * a member, and the member's type picks how its value is converted. Reading goes key by key;
 * writing first turns the values into text and then hands over the whole list in one call.
 */
#include "settings/GadgetSettings.h"

#include "framework/IniFiles.h"
#include "ini/value_codec.h"

#include <vector>

namespace keys = settings_keys;

namespace {

// Merges several lambdas into one callable, so std::visit picks the one that takes the type held
// in the variant; a type without a matching lambda does not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// C++20 deduces this on its own; clang before 17 needs the guide spelled out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

GadgetSettings ReadGadgetSettings(const TIniFile& file)
{
    GadgetSettings settings;
    for (const keys::Key& key : keys::kKeys) {
        std::visit(Overloaded{
                       [&](std::int32_t GadgetSettings::*field) {
                           // The member still holds its default here, which makes it the fallback
                           // for its key.
                           settings.*field = file.ReadInteger(keys::kSection, key.name, settings.*field);
                       },
                       [&](bool GadgetSettings::*field) {
                           settings.*field = file.ReadBool(keys::kSection, key.name, settings.*field);
                       },
                       [&](std::string GadgetSettings::*field) {
                           settings.*field = file.ReadString(keys::kSection, key.name, settings.*field);
                       },
                       [&](std::uint32_t GadgetSettings::*field) {
                           // The default takes its stored form first, since the fallback must be
                           // signed like the file's value: 3000000000 ms becomes 3000000000 -
                           // 4294967296 = -1294967296.
                           settings.*field = ini::interval_from_stored(file.ReadInteger(
                               keys::kSection, key.name, ini::interval_to_stored(settings.*field)));
                       },
                   },
                   key.field);
    }
    return settings;
}

void WriteGadgetSettings(TIniFile& file, const GadgetSettings& settings)
{
    std::vector<TIniFile::Entry> entries;
    entries.reserve(keys::kKeys.size());
    for (const keys::Key& key : keys::kKeys) {
        std::string value = std::visit(
            Overloaded{
                [&](std::int32_t GadgetSettings::*field) { return ini::encode_integer(settings.*field); },
                [&](bool GadgetSettings::*field) { return ini::encode_bool(settings.*field); },
                [&](std::string GadgetSettings::*field) { return settings.*field; },
                [&](std::uint32_t GadgetSettings::*field) {
                    return ini::encode_integer(ini::interval_to_stored(settings.*field));
                },
            },
            key.field);
        entries.push_back({keys::kSection, key.name, std::move(value)});
    }
    file.WriteStrings(entries);
}
