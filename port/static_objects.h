// Objects of the game sources that live from module load to module unload.
//
// They are not ordinary C++ globals: the link order of translation units is not
// guaranteed, so every source area constructs its objects from one function,
// `static_objects_<area>()`, and one ordered table (port/static_objects.cpp) calls those
// functions at load. Each object with a destructor puts it on the module's exit list right
// after it is constructed; at unload the exit list runs in reverse.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

// Appends a destructor to the module's exit list (run in reverse order at unload).
void static_objects_at_exit(void (*fn)(void*), void* object);

// Releases what the objects built at load hold from the module heap or the GL context (file
// requests' buffers, render textures), so that no destructor at unload touches memory that is
// gone. module_stop calls it while the game systems still exist.
void static_objects_release();

// Storage for one object of type T constructed by its area's static-object function.
// Before construction (and after destruction) get() must not be used.
template <class T>
class StaticObject {
public:
    StaticObject() = default;
    StaticObject(const StaticObject&) = delete;
    StaticObject& operator=(const StaticObject&) = delete;

    // Constructs the object and registers its destructor on the exit list.
    template <class... Args>
    T& construct(Args&&... args)
    {
        T* object = ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
        built_ = true;
        static_objects_at_exit(&StaticObject::destroy_thunk, this);
        return *object;
    }

    bool built() const { return built_; }
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    const T& get() const { return *std::launder(reinterpret_cast<const T*>(storage_)); }
    T* operator->() { return &get(); }
    T* ptr() { return &get(); }

private:
    static void destroy_thunk(void* self)
    {
        auto* holder = static_cast<StaticObject*>(self);
        if (!holder->built_) return;
        holder->get().~T();
        holder->built_ = false;
    }

    // Zero-filled so that the holder itself is constant-initialized: no holder may be
    // initialized at run time after its area function has built the object in it.
    alignas(T) unsigned char storage_[sizeof(T)] = {};
    bool built_ = false;
};
