#pragma once
// An observable value that is changed in place: readers keep the same object and are told after
// each change.
#include "platform/core/reactive.h"

namespace Geometry {

template <class T>
class InPlaceObservable : public platform::reactive::Source {
public:
    const T& Get() const {
        const_cast<InPlaceObservable*>(this)->ReportRead();
        return _value;
    }
    const T& Peek() const { return _value; }
    // Call MarkChanged() after changing it.
    T& Edit() { return _value; }
    void MarkChanged() {
        platform::reactive::BatchScope batch;
        ReportChanged();
    }

private:
    T _value{};
};

}  // namespace Geometry
