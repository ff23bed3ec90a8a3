/*
 * Turns a line element to the set degree; Setup() must run before SetDegree(), which rotates the
 * line it creates.
 */
#include "ui/visuals/degree_icon.h"

#include "platform/qt/markup.h"

using namespace platform::ui;

DegreeIcon::DegreeIcon(int degree, const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList("degree-icon");
    Setup();
    SetDegree(degree);
}

void DegreeIcon::Setup() {
    auto* anchoring = new Element();
    anchoring->AddToClassList("degree-icon-anchoring");
    _line = new Element();
    _line->AddToClassList("degree-icon__line");
    _line->AddToClassList("degree-icon__line--second");
    Add(anchoring);
    Add(_line);
}

void DegreeIcon::SetDegree(int degree) {
    if (degree == _degree) return;
    _degree = degree;
    UpdateDegree();
}

void DegreeIcon::UpdateDegree() {
    // Takes the shorter way and keeps the sum unwrapped: from 280, degree 350 gives 250, then
    // -110, so 170 is applied.
    int x = (_degree + 180 - _applied) % 360;
    if (x < 0) x += 360;
    if (x > 180) x -= 360;
    _applied += x;
    _line->Style().SetRotate(static_cast<float>(_applied));
}

void DegreeIcon::RegisterMarkup() { Markup::Register<DegreeIcon>("DegreeIcon"); }
