/*
 * Wraps a callable behind a pointer to a small table of functions: call, move and destroy. The
 * constructor picks the storage, buffer_ or heap_, and sets ops_ to the matching table; everything
 * later goes through ops_, so no other code asks where the callable lives. A null ops_ means
 * empty, and then neither storage holds a callable.
 */
#pragma once
// A move-only callable wrapper, so that work items may own move-only state
// (buffers, unique_ptrs) that std::function would refuse. Callables of up to
// kInline bytes that move without throwing are stored in place: a job's work
// item then costs no allocation of its own.
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class Signature>
class UniqueFunction;

template <class R, class... Args>
class UniqueFunction<R(Args...)> {
public:
    static constexpr std::size_t kInline = 48;

    UniqueFunction() = default;

    // Excluding UniqueFunction itself leaves moves to the move constructor instead of wrapping one
    // wrapper in another.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, UniqueFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    UniqueFunction(F&& f) {
        using D = std::decay_t<F>;
        if constexpr (FitsInline<D>()) {
            ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
            ops_ = &InlineOps<D>;
        } else {
            heap_ = std::make_unique<HeapImpl<D>>(std::forward<F>(f));
            ops_ = &HeapOps;
        }
    }

    UniqueFunction(UniqueFunction&& other) noexcept { MoveFrom(other); }
    UniqueFunction& operator=(UniqueFunction&& other) noexcept {
        // Without this check a self-move would destroy the callable in Reset before moving it.
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    ~UniqueFunction() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // The wrapper must hold a callable: ops_ is null after default construction or after being
    // moved from.
    R operator()(Args... args) { return ops_->call(*this, std::forward<Args>(args)...); }

private:
    struct HeapBase {
        virtual ~HeapBase() = default;
        virtual R Call(Args... args) = 0;
    };
    template <class F>
    struct HeapImpl final : HeapBase {
        template <class G>
        explicit HeapImpl(G&& g) : fn(std::forward<G>(g)) {}
        R Call(Args... args) override { return std::invoke(fn, std::forward<Args>(args)...); }
        F fn;
    };

    // What the stored callable needs done, without a virtual call per item.
    struct Ops {
        R (*call)(UniqueFunction&, Args...);
        void (*move)(UniqueFunction& from, UniqueFunction& to) noexcept;  // from's callable into to's storage
        void (*destroy)(UniqueFunction&) noexcept;
    };

    template <class F>
    static constexpr bool FitsInline() {
        // The move entry is noexcept, so a type whose move may throw goes to the heap whatever its
        // size. By size, a 48-byte callable fits and a 56-byte one does not.
        return sizeof(F) <= kInline && alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;
    }
    template <class F>
    F& Inline() {
        return *std::launder(reinterpret_cast<F*>(buffer_));
    }

    template <class F>
    static constexpr Ops InlineOps{
        [](UniqueFunction& self, Args... args) -> R { return std::invoke(self.Inline<F>(), std::forward<Args>(args)...); },
        [](UniqueFunction& from, UniqueFunction& to) noexcept {
            ::new (static_cast<void*>(to.buffer_)) F(std::move(from.Inline<F>()));
            // MoveFrom clears the source's ops_ without calling destroy, so the moved-from object
            // has to be destroyed here.
            from.Inline<F>().~F();
        },
        [](UniqueFunction& self) noexcept { self.Inline<F>().~F(); },
    };
    // One table serves every heap-held type, because HeapBase's virtual functions already know the
    // concrete one. Moving passes the pointer along and leaves the callable where it is.
    static constexpr Ops HeapOps{
        [](UniqueFunction& self, Args... args) -> R { return self.heap_->Call(std::forward<Args>(args)...); },
        [](UniqueFunction& from, UniqueFunction& to) noexcept { to.heap_ = std::move(from.heap_); },
        [](UniqueFunction& self) noexcept { self.heap_.reset(); },
    };

    void MoveFrom(UniqueFunction& other) noexcept {
        // Expects this wrapper to be empty: whatever it still held would be overwritten, not
        // destroyed. An empty source leaves it empty.
        if (!other.ops_) return;
        other.ops_->move(other, *this);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    void Reset() noexcept {
        // ops_ is cleared before destroy runs, so the wrapper already reads as empty while the
        // callable's destructor executes.
        if (ops_) std::exchange(ops_, nullptr)->destroy(*this);
    }

    alignas(std::max_align_t) unsigned char buffer_[kInline];
    std::unique_ptr<HeapBase> heap_;
    const Ops* ops_ = nullptr;
};
