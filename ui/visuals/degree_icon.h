#pragma once
// A line turned to a whole-degree angle (drawn at Degree + 180, reached by the short way); its
// look comes from the "DegreeIcon" sheet.
#include <QString>

#include "ui/kit/custom_element.h"

class DegreeIcon : public CustomElement {
public:
    DegreeIcon() : DegreeIcon(100, "DegreeIcon") {}
    DegreeIcon(int degree, const QString& styleRes);

    int Degree() const { return _degree; }
    void SetDegree(int degree);
    int Applied() const { return _applied; }
    platform::ui::Element* Line() const { return _line; }

    static void RegisterMarkup();

private:
    void Setup();
    void UpdateDegree();

    int _degree = 0;
    int _applied = 0;
    platform::ui::Element* _line = nullptr;
};
