// The slot of one service that the tool chain asks of the user interface: the implementation that the shell
// installs at start-up, and until then (and for `/a`, the tests and the benchmarks) the process's headless one.
#pragma once

template <class Interface, class Headless>
class ServiceSlot {
public:
    // Installs the implementation (nullptr: back to the headless one) and returns the one before.
    Interface* Install(Interface* services)
    {
        Interface* before = installed_;
        installed_ = services;
        return before;
    }

    Interface& Current() { return installed_ ? *installed_ : HeadlessInstance(); }

    // The process's own headless instance.
    static Headless& HeadlessInstance()
    {
        static Headless headless;
        return headless;
    }

private:
    Interface* installed_ = nullptr;
};
