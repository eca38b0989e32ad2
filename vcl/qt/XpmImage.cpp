#include "vcl/qt/XpmImage.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace Vcl {
namespace {

// The quoted strings of an XPM file, in order.
std::vector<std::string_view> QuotedStrings(std::string_view Text)
{
    std::vector<std::string_view> strings;
    for (std::size_t open = Text.find('"'); open != std::string_view::npos; open = Text.find('"', open + 1)) {
        const std::size_t close = Text.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        strings.push_back(Text.substr(open + 1, close - open - 1));
        open = close;
    }
    return strings;
}

std::optional<int> Number(std::string_view &Text)
{
    while (!Text.empty() && Text.front() == ' ')
        Text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || value <= 0)
        return std::nullopt;
    Text.remove_prefix(std::size_t(end - Text.data()));
    return value;
}

// The first string: the picture's size, its number of colours and the
// characters a pixel takes.
struct THeader
{
    int Width, Height, Colours, PerPixel;
};

std::optional<THeader> ReadHeader(std::string_view Text)
{
    const auto width = Number(Text), height = Number(Text), colours = Number(Text), perPixel = Number(Text);
    if (!width || !height || !colours || !perPixel)
        return std::nullopt;
    return THeader{*width, *height, *colours, *perPixel};
}

// A colour written as "c #RRGGBB" or "c None", the only forms a drawn icon
// uses; any other is left to Qt.
std::optional<QRgb> Colour(std::string_view Written)
{
    if (Written == "c None" || Written == "c none")
        return qRgba(0, 0, 0, 0);
    unsigned value = 0;
    if (Written.size() != 9 || !Written.starts_with("c #"))
        return std::nullopt;
    const auto [end, error] = std::from_chars(Written.data() + 3, Written.data() + 9, value, 16);
    if (error != std::errc() || end != Written.data() + 9)
        return std::nullopt;
    return 0xff000000u | value;
}

// A pixel's characters as one number, to look its colour up by.
std::size_t Key(std::string_view Characters)
{
    std::size_t key = 0;
    for (const char c : Characters)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

// The picture of the common XPM an icon maker writes, with plain colours,
// read directly: Qt's reader looks each colour up by name, which costs more
// than the rest of a window's icon. Null where the file has anything else.
QImage ReadDirectly(const THeader &Header, const std::vector<std::string_view> &Lines)
{
    if (Header.PerPixel > int(sizeof(std::size_t)))
        return {};
    const auto cpp = std::size_t(Header.PerPixel);
    // The colours by their characters' key, sorted to be looked up.
    std::vector<std::pair<std::size_t, QRgb>> palette;
    bool transparent = false;
    for (int i = 1; i <= Header.Colours; ++i) {
        const std::string_view line = Lines[std::size_t(i)];
        const auto colour = line.size() > cpp + 1 ? Colour(line.substr(cpp + 1)) : std::nullopt;
        if (!colour)
            return {};
        transparent = transparent || qAlpha(*colour) == 0;
        palette.emplace_back(Key(line.substr(0, cpp)), *colour);
    }
    std::sort(palette.begin(), palette.end());
    const auto sameKey = [](const auto &A, const auto &B) { return A.first == B.first; };
    if (std::adjacent_find(palette.begin(), palette.end(), sameKey) != palette.end())
        return {};
    QImage image(Header.Width, Header.Height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < Header.Height; ++y) {
        const std::string_view row = Lines[1 + std::size_t(Header.Colours) + std::size_t(y)];
        if (row.size() < cpp * std::size_t(Header.Width))
            return {};
        auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Header.Width; ++x) {
            const std::size_t key = Key(row.substr(cpp * std::size_t(x), cpp));
            const auto found = std::lower_bound(palette.begin(), palette.end(), std::make_pair(key, QRgb(0)));
            if (found == palette.end() || found->first != key)
                return {};
            pixels[x] = found->second;
        }
    }
    return image;
}

} // namespace

QImage XpmImage(std::string_view Text)
{
    const std::vector<std::string_view> lines = QuotedStrings(Text);
    const std::optional<THeader> header = lines.empty() ? std::nullopt : ReadHeader(lines.front());
    // Qt's reader takes the strings the header announces without counting
    // them, and would read past the last.
    if (!header || lines.size() < 1 + std::size_t(header->Colours) + std::size_t(header->Height))
        return {};
    if (QImage image = ReadDirectly(*header, lines); !image.isNull())
        return image;
    std::vector<std::string> strings(lines.begin(), lines.end());
    std::vector<const char *> pointers;
    for (const std::string &line : strings)
        pointers.push_back(line.c_str());
    pointers.push_back(nullptr);
    return QImage(pointers.data());
}

} // namespace Vcl
