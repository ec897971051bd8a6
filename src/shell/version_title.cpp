/*
 * Derives a version text from a program file name by looking for digits at fixed distances from
 * its end, then builds window captions from such a text. AppProgramNameForVersion comes first, as
 * it supplies the extension that the offsets count on.
 */
#include "shell/version_title.h"

#include "platform/ascii.h"

namespace {

bool IsDigitAt(std::string_view s, std::size_t i)
{
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// The name without its last four characters (the extension).
std::string WithoutExtension(std::string_view name)
{
    // A shorter name gives an empty text; the test keeps the unsigned subtraction from wrapping.
    return std::string(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
}

// A digit, a point and `count` characters from `from`.
std::string PointVersion(std::string_view name, std::size_t digit, std::size_t from, std::size_t count)
{
    std::string v(1, name[digit]);
    v += '.';
    v += name.substr(from, count);
    return v;
}

}  // namespace

std::string AppVersionFromProgramName(std::string_view n)
{
    const std::size_t l = n.size();
    std::string version;
    if (l > 2 && n[1] == '0' && IsDigitAt(n, 2)) {
        version = std::string(n.substr(1, l >= 5 ? l - 5 : 0));
    } else if (l > 6 && IsDigitAt(n, l - 6)) {
        // The longest form is tried first, because a shorter test would match inside a longer
        // number: for K7ASM2150.EXE the test at l - 8 finds the 2 and gives "2.150", where the one
        // at l - 7 would give "1.50".
        if (l > 10 && IsDigitAt(n, l - 10))
            version = PointVersion(n, l - 10, l - 9, 5);
        else if (l > 8 && IsDigitAt(n, l - 8))
            version = PointVersion(n, l - 8, l - 7, 3);
        else if (l > 7 && IsDigitAt(n, l - 7))
            version = PointVersion(n, l - 7, l - 6, 2);
        else
            version = WithoutExtension(n);
    } else {
        version = WithoutExtension(n);
    }

    // A calibration build, named like K7ASM_7056CAL.EXE.
    if (l >= 13 && n.substr(5, 5) == "_7056" && AsciiEqualNoCase(n.substr(10, 3), "CAL"))
        version = "CAL-" + version;
    return version;
}

std::string AppProgramNameForVersion(std::string_view argv0)
{
    const std::size_t sep = argv0.find_last_of("/\\");
    std::string name(sep == std::string_view::npos ? argv0 : argv0.substr(sep + 1));
    return name + ".EXE";
}

std::string AppMainCaptionFor(const std::string& version)
{
    return "Quelt Developer Studio [" + version + "]";
}

std::string AppFrameTitleFor(const std::string& titleName, const std::string& version)
{
    return (titleName.empty() ? std::string("K7ASM") : titleName) + " - " + version;
}
