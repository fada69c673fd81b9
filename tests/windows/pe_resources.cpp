// Prints what Windows' resource loader finds in a program file:
//   pe_resources FILE.exe
// one line "icon WIDTH BITS" for each image of its first icon group (the
// program's icon in Explorer), then "manifest" and the text of its manifest
// resource (RT_MANIFEST 1), if it has one. Exit status 1 when the file does
// not load as a module.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPCWSTR*>(found) = IS_INTRESOURCE(name) ? name : _wcsdup(name);
    return FALSE;
}

const void* Resource(HMODULE module, LPCWSTR type, LPCWSTR name, DWORD* size)
{
    HRSRC info = FindResourceW(module, name, type);
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    *size = info ? SizeofResource(module, info) : 0;
    return data ? LockResource(data) : nullptr;
}

// The wide forms of RT_GROUP_ICON and RT_MANIFEST.
const LPCWSTR kIconGroupType = MAKEINTRESOURCEW(14);
const LPCWSTR kManifestType = MAKEINTRESOURCEW(24);

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return 1;
    LPCWSTR group = nullptr;
    EnumResourceNamesW(module, kIconGroupType, FirstName, reinterpret_cast<LONG_PTR>(&group));
    DWORD size = 0;
    if (const auto* icons = group ? static_cast<const IconGroup*>(Resource(module, kIconGroupType, group, &size)) : nullptr) {
        for (WORD i = 0; i < icons->count; ++i)
            std::printf("icon %d %d\n", icons->entries[i].width ? icons->entries[i].width : 256, icons->entries[i].bits);
    }
    if (const auto* text = static_cast<const char*>(Resource(module, kManifestType, MAKEINTRESOURCEW(1), &size))) {
        std::printf("manifest\n");
        std::fwrite(text, 1, size, stdout);
    }
    FreeLibrary(module);
    return 0;
}
