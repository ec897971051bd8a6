// Names for the cases of parameterised tests, so that ctest and --gtest_filter show which case a test is.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

// A test name made from a case's text: its place in the list, then the text's letters and digits with each run of
// other characters made one '_' (a test name takes nothing else). The place keeps two cases of one text apart.
inline std::string CaseTextName(std::size_t index, std::string_view text)
{
    std::string name = std::to_string(index);
    bool gap = true;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            if (gap)
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// Names each case by its `name` field, which is already a test name.
struct CaseNamed {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

// Names each case by one of its text fields (a C string, which may be null, or a std::string).
template <auto Field>
struct CaseNamedBy {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        const auto& text = info.param.*Field;
        if constexpr (std::is_pointer_v<std::decay_t<decltype(text)>>)
            return CaseTextName(info.index, text ? std::string_view(text) : std::string_view());
        else
            return CaseTextName(info.index, text);
    }
};
