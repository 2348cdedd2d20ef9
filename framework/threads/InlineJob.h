#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace kelm
{

/** A job that returns R, held inside the object and never on the heap: any callable whose
    captures fit in captureBytes and are trivially copyable (pointers, references, numbers).
    Making, copying and dropping a job therefore copy bytes and release nothing, which lets the
    audio thread hand jobs over and drop replaced ones. Anything else is refused at compile time:
    captures that do not fit, and captures that own something (a std::shared_ptr, a
    std::function, a string), whose copy or release could allocate or free; capture a pointer to
    what the job needs instead.

    A default-made job is empty (false) and must not be run. */
template <typename R, std::size_t captureBytes>
class InlineJob
{
public:
    /** True for a callable that a job can hold. */
    template <typename Callable>
    static constexpr bool holds = std::conjunction_v<std::bool_constant<(sizeof (Callable) <= captureBytes)>,
                                                     std::bool_constant<(alignof (Callable) <= alignof (std::max_align_t))>,
                                                     std::is_trivially_copyable<Callable>, std::is_invocable_r<R, const Callable&>>;

    InlineJob() noexcept = default;

    template <typename Callable, typename = std::enable_if_t<! std::is_same_v<std::decay_t<Callable>, InlineJob>>>
    InlineJob (const Callable& callable) noexcept
    {
        static_assert (sizeof (Callable) <= captureBytes, "the job's captures do not fit: capture a pointer to what it needs");
        static_assert (std::is_trivially_copyable_v<Callable>,
                       "the job's captures must be pointers, references or numbers: nothing that owns memory");
        static_assert (alignof (Callable) <= alignof (std::max_align_t), "the job's captures are over-aligned");
        static_assert (std::is_invocable_r_v<R, const Callable&>, "the job must be callable without arguments");

        ::new (static_cast<void*> (storage)) Callable (callable);
        run = [] (const void* stored) -> R { return (*std::launder (static_cast<const Callable*> (stored)))(); };
    }

    explicit operator bool() const noexcept { return run != nullptr; }

    /** Runs the job: whatever the callable throws goes to the caller. */
    R operator()() const { return run (storage); }

private:
    alignas (std::max_align_t) unsigned char storage[captureBytes] {};
    R (*run) (const void*) = nullptr;
};

} // namespace kelm
