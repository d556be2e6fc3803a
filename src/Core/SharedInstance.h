#pragma once

#include <QtGlobal>

#include <atomic>
#include <typeinfo>

// The one instance of a service that the application built and registered. The application's
// services (in App/) own every service and register each here while it exists; `shared()`
// accessors read it. Asking before registration is a programming error and ends the program with
// a message that names the type, rather than building a second, unwired instance.
template <typename T>
class SharedInstance {
public:
    static T& get() {
        T* instance = current.load(std::memory_order_acquire);
        if (instance == nullptr) {
            qFatal("%s::shared() was asked for before the application built it", typeid(T).name());
        }
        return *instance;
    }

    static bool exists() { return current.load(std::memory_order_acquire) != nullptr; }

    // Registers `instance` for as long as this object lives, then restores what was there.
    class Registration {
    public:
        explicit Registration(T& instance)
            : previous_(current.exchange(&instance, std::memory_order_acq_rel)) {}
        ~Registration() { current.store(previous_, std::memory_order_release); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        T* previous_;
    };

private:
    static inline std::atomic<T*> current{nullptr};
};
