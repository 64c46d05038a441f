#pragma once
// An out parameter: a host function taking `Out<T>&` takes no Lua argument
// for it; its value comes back to scripts as an extra result, after the
// function's own result.
namespace bindings {

template <class T>
struct Out {
    T value{};
};

}  // namespace bindings
