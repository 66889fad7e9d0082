#pragma once

namespace zorvik {

// Shows the wait cursor for its lifetime, on every way out of a scope. Does
// nothing without a graphical application (tools, core tests).
class Hourglass {
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    bool active_ = false;
};

} // namespace zorvik
