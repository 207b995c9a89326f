// Collects the message boxes shown during a test instead of printing them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Message.h"

// Keeps a static handler installed for its lifetime, appending text and caption to one
// function-local list. The list belongs to no instance, so use one capture at a time: constructing
// a second empties the list, and destroying either one removes the handler.
class MessageCapture {
public:
    struct Box {
        std::string text;
        std::string caption;
    };

    MessageCapture() {
        Boxes().clear();
        platform::SetMessageBoxHandler(&Record);
    }
    ~MessageCapture() { platform::SetMessageBoxHandler(nullptr); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<Box>& boxes() const { return Boxes(); }
    void Clear() { Boxes().clear(); }

private:
    static std::vector<Box>& Boxes() {
        static std::vector<Box> boxes;
        return boxes;
    }
    static void Record(const std::string& text, const std::string& caption) {
        Boxes().push_back({text, caption});
    }
};
