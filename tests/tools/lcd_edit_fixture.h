// The LCD editors' tests: the model globals saved and restored around each test, message boxes recorded with
// scripted answers, and the bytes of the .LCD layout written out field by field.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "sim/lcd_model.h"
#include "tools_fixture.h"  // Bytes

class LcdEditFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        LcdResetModel();
        g_LcdState[0] = g_LcdState[1] = 0;
        g_LcdFilePath.clear();
        g_LcdPlaneChip.clear();
        g_LcdPlaneTarget.clear();
        m_savedBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(text);
            if (answers.empty())
                return MessageBoxDefaultAnswer(type);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_savedBox);
        LcdResetModel();
        g_LcdState[0] = g_LcdState[1] = 0;
    }

    std::vector<std::string> boxes;
    std::deque<int> answers;

private:
    MessageBoxHandler m_savedBox;
};

// Little-endian fields of the file layout.
inline void Le16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& out, uint32_t v)
{
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
