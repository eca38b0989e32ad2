// Drops fontconfig patterns of its own, made the ways the library makes
// them, so that the sanitizer stage can show that LeakSanitizer, with the
// suppressions it runs with, still reports such leaks.
// Usage: leak_through_fontconfig <font file>

#include <cstdio>
#include <fontconfig/fontconfig.h>

namespace {

// A font's description, read from its file, never destroyed.
[[gnu::noinline]] void DropADescribedFont(const char *File)
{
    int count = 0;
    const FcPattern *font = FcFreeTypeQuery(reinterpret_cast<const FcChar8 *>(File), 0, nullptr, &count);
    std::printf("%s: %s\n", File, font ? "described" : "not a font");
}

// A copy of a pattern, never destroyed.
[[gnu::noinline]] void DropACopy()
{
    FcPattern *pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "MS Sans Serif", FC_PIXEL_SIZE, FcTypeDouble,
                                        13.0, static_cast<char *>(nullptr));
    const FcPattern *copy = FcPatternDuplicate(pattern);
    FcPatternDestroy(pattern);
    std::printf("copy: %s\n", copy ? "made" : "not made");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || !FcInit()) {
        std::fprintf(stderr, "usage: leak_through_fontconfig <font file>\n");
        return 2;
    }
    DropADescribedFont(argv[1]);
    DropACopy();
    return 0;
}
