// Assembles device frames from a byte stream.
#pragma once

#include "cmd.h"

#include <cstdint>
#include <functional>

class LFrameAssembler {
public:
    enum class Mode { Raw, Framed };

    explicit LFrameAssembler(Mode mode = Mode::Framed) : mode_(mode) {}

    // A change of mode drops what the old mode had collected: raw bytes are
    // no start of a frame.
    void SetMode(Mode mode)
    {
        if (mode != mode_)
            frame_.clear();
        mode_ = mode;
    }
    Mode GetMode() const { return mode_; }

    // Feeds one byte; calls `complete` with every frame it completes.
    // Framed: bytes before 10 02 are dropped (a 10 not followed by 02 too);
    // a frame is complete when it holds length byte + 8 bytes. A frame whose
    // length byte is 0 can never be right (it has no code): it is dropped and
    // the search starts again.
    // Raw: bytes are handed on in units of 64.
    template <typename Complete>
    void Feed(std::uint8_t b, Complete&& complete)
    {
        if (mode_ == Mode::Raw) {
            frame_.push_back(b);
            if (frame_.size() == kRawUnit)
                Hand(complete);
            return;
        }
        if (frame_.empty() && b != kDle)
            return;
        if (frame_.size() == 1 && b != kStx) {
            // 10 followed by anything but 02 starts no frame; a further 10
            // may be the start of the next one.
            if (b != kDle)
                frame_.clear();
            return;
        }
        frame_.push_back(b);
        if (frame_.size() >= 5) {
            const std::size_t length = frame_[4];
            if (length == 0)
                frame_.clear();
            else if (frame_.size() == length + 8)
                Hand(complete);
        }
    }

    void Reset() { frame_.clear(); }
    std::size_t Pending() const { return frame_.size(); }

    static constexpr std::size_t kRawUnit = 64;

private:
    template <typename Complete>
    void Hand(Complete& complete)
    {
        LBytes out;
        out.swap(frame_);
        complete(out);
    }

    Mode mode_;
    LBytes frame_;
};
