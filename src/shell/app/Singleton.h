#pragma once
// The lazily created process-wide instance of a plain class. First access is
// made from the main thread, so creation takes no lock.
template <class T>
class Singleton {
public:
    static T& Instance() {
        static T instance;
        return instance;
    }
};
