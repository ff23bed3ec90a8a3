#pragma once
// Per-element scheduler: actions run on the frame clock while the element is in a panel's tree.
//
//   auto item = element->Schedule().Execute([&] { ... });
//   item->StartingIn(1000).Every(1600);
//   item->Pause();
//
// An item runs on the first frame at or after its due time (so never in the frame that scheduled
// it). A repeating item is next due one interval after its previous due time; when frames fall
// behind by more than an interval it is due one interval after the run instead. While the
// element is out of the tree its items do not run; they run again once it is back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui {

class ScheduledItem {
public:
    ScheduledItem& StartingIn(int64_t delayMs);
    ScheduledItem& Every(int64_t intervalMs);
    // Stops repeating once the condition holds (tested before each run).
    ScheduledItem& Until(std::function<bool()> stop);
    void Pause();
    // Starts the delay (or the interval, once it has run) again from now.
    void Resume();
    bool IsActive() const { return _active; }

private:
    friend class ElementScheduler;
    std::function<void()> _action;
    std::function<bool()> _until;
    std::function<void()> _onChanged;
    int64_t _createdMs = 0;
    uint64_t _createdFrame = 0;
    int64_t _delayMs = 0;
    int64_t _intervalMs = -1;  // -1: once
    int64_t _dueMs = 0;
    bool _hasRun = false;
    bool _active = true;
    bool _done = false;
};

using ScheduledItemPtr = std::shared_ptr<ScheduledItem>;

class ElementScheduler {
public:
    explicit ElementScheduler(std::function<void()> onChanged) : _onChanged(std::move(onChanged)) {}
    ScheduledItemPtr Execute(std::function<void()> action);
    // Runs the due items; returns whether any item is still waiting.
    void Run(int64_t nowMs);
    bool HasActiveItems() const;
    // The earliest due time of the active items (none without any): the frame that has to run
    // next for them; frames before it have nothing to do here.
    std::optional<int64_t> NextDueMs() const;

private:
    std::vector<ScheduledItemPtr> _items;
    std::function<void()> _onChanged;
};

}  // namespace platform::ui
