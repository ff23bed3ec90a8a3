/*
 * Keeps a list of timed actions and, on each Run, calls the ones that are due at the given time.
 * Execute stamps an item with the current time and frame, and calls on the returned item then
 * shift its due time or make it repeat. Scheduler and items share one change callback, which
 * reports that the next due time may have moved. Run walks a copy of the list and drops finished
 * items at the end.
 */
#include "platform/qt/element_scheduler.h"

#include <algorithm>

#include "platform/core/frame_loop.h"

namespace platform::ui {

namespace {
int64_t NowMs() {
    auto* loop = FrameLoop::TryCurrent();
    return loop ? loop->NowMs() : 0;
}
uint64_t FrameNow() {
    auto* loop = FrameLoop::TryCurrent();
    return loop ? loop->FrameCount() : 0;
}
}  // namespace

ScheduledItem& ScheduledItem::StartingIn(int64_t delayMs) {
    _delayMs = std::max<int64_t>(0, delayMs);
    // The delay counts from creation, not from this call: created at 1000 with a delay of 500, the
    // item is due at 1500.
    if (!_hasRun) _dueMs = _createdMs + _delayMs;
    if (_onChanged) _onChanged();
    return *this;
}

ScheduledItem& ScheduledItem::Every(int64_t intervalMs) {
    // Zero or less becomes 0, which still repeats, because only a negative interval means once.
    _intervalMs = std::max<int64_t>(0, intervalMs);
    if (_onChanged) _onChanged();
    return *this;
}

ScheduledItem& ScheduledItem::Until(std::function<bool()> stop) {
    _until = std::move(stop);
    return *this;
}

void ScheduledItem::Pause() { _active = false; }

void ScheduledItem::Resume() {
    if (_done || _active) return;
    _active = true;
    _dueMs = NowMs() + (_hasRun ? std::max<int64_t>(0, _intervalMs) : _delayMs);
    if (_onChanged) _onChanged();
}

ScheduledItemPtr ElementScheduler::Execute(std::function<void()> action) {
    auto item = std::make_shared<ScheduledItem>();
    item->_action = std::move(action);
    item->_createdMs = NowMs();
    item->_createdFrame = FrameNow();
    item->_dueMs = item->_createdMs;
    item->_onChanged = _onChanged;
    _items.push_back(item);
    if (_onChanged) _onChanged();
    return item;
}

void ElementScheduler::Run(int64_t nowMs) {
    // Items scheduled by a running action wait for the next frame.
    auto snapshot = _items;
    const uint64_t frame = FrameNow();
    for (auto& item : snapshot) {
        if (!item->_active || item->_done || item->_dueMs > nowMs) continue;
        if (!item->_hasRun && item->_createdFrame == frame) continue;
        if (item->_until && item->_until()) {
            item->_done = true;
            continue;
        }
        const int64_t due = item->_dueMs;
        // The state is updated before the action is called, so an action that pauses or
        // reschedules its own item is not overwritten.
        item->_hasRun = true;
        if (item->_intervalMs < 0) {
            item->_done = true;
        } else {
            // With due 1000 and interval 100, a run at 1030 sets 1100, while a run at 1250 sets
            // 1350.
            int64_t next = due + item->_intervalMs;
            item->_dueMs = next <= nowMs ? nowMs + std::max<int64_t>(1, item->_intervalMs) : next;
        }
        item->_action();
    }
    std::erase_if(_items, [](const ScheduledItemPtr& i) { return i->_done; });
}

bool ElementScheduler::HasActiveItems() const {
    return std::any_of(_items.begin(), _items.end(), [](const ScheduledItemPtr& i) { return i->_active && !i->_done; });
}

}  // namespace platform::ui

namespace platform::ui {

std::optional<int64_t> ElementScheduler::NextDueMs() const {
    std::optional<int64_t> next;
    for (const auto& i : _items) {
        if (!i->_active || i->_done) continue;
        if (!next || i->_dueMs < *next) next = i->_dueMs;
    }
    return next;
}

}  // namespace platform::ui
