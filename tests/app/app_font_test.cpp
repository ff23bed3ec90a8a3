// Every language document must render with glyphs of the app's font (its fallbacks included): a
// text that falls on a font without the glyph shows boxes, and a machine without the CJK fonts
// fails here rather than in front of a Korean or Chinese user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include "platform/qt/app_host.h"
#include "platform/qt/panel.h"
#include "platform/qt/text_element.h"

namespace {

void CollectTexts(const QJsonValue& value, QStringList& out) {
    if (value.isString()) {
        out << value.toString();
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) CollectTexts(it.value(), out);
    }
}

// Each printable character of the document once.
QString CharactersOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList texts;
    CollectTexts(QJsonDocument::fromJson(file.readAll()).object(), texts);
    QString chars;
    QSet<uint> seen;
    for (const QString& text : texts) {
        for (uint cp : text.toUcs4()) {
            if (seen.contains(cp) || QChar::isSpace(cp) || !QChar::isPrint(cp)) continue;
            seen.insert(cp);
            chars += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        }
    }
    return chars;
}

// The characters that lay out as the missing glyph (index 0) in the given font, fallbacks as Qt
// applies them when it paints; one layout per character, so that each missing one is named.
QString MissingGlyphs(const QString& text, const QFont& font, QStringList* fontsUsed = nullptr) {
    QString missing;
    for (uint cp : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        QTextLayout layout(one, font);
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        bool found = false;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            if (fontsUsed && !fontsUsed->contains(run.rawFont().familyName())) *fontsUsed << run.rawFont().familyName();
            for (quint32 glyph : run.glyphIndexes()) {
                if (glyph != 0) found = true;
            }
        }
        if (!found) missing += one;
    }
    return missing;
}

TEST(AppFont, EveryLanguageDocumentHasGlyphsInTheAppFont) {
    platform::AppHost::InstallAppFont();
    const QDir dir(QString(AO_SOURCE_DIR) + "/resources/i18n/locales");
    const QStringList files = dir.entryList({"aob_*.json"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 7) << dir.path().toStdString();
    platform::ui::Panel panel;
    panel.resize(800, 200);
    panel.show();
    for (const QString& name : files) {
        const QString chars = CharactersOf(dir.filePath(name));
        ASSERT_FALSE(chars.isEmpty()) << name.toStdString();
        // The font a label shows it in, after the sheets.
        auto* label = new platform::ui::Label(chars);
        panel.Add(label);
        panel.LayoutNow();
        EXPECT_FALSE(panel.grab().isNull());
        QStringList used;
        const QString missing = MissingGlyphs(chars, label->font(), &used);
        EXPECT_TRUE(missing.isEmpty()) << name.toStdString() << " has no glyph for \"" << missing.toStdString()
                                       << "\" in " << used.join(", ").toStdString();
        // Han characters in their simplified Chinese forms, not whatever the system offers first.
        if (name == "aob_zh.json") {
            EXPECT_TRUE(used.contains("Noto Sans CJK SC")) << used.join(", ").toStdString();
        }
        delete label;
    }
}

TEST(AppFont, TheCheckSeesTheBoxesOfAFontWithoutFallbacks) {
    QFont latinOnly(platform::AppHost::AppFontFamilies().front());
    latinOnly.setStyleStrategy(QFont::NoFontMerging);
    EXPECT_EQ(MissingGlyphs(QString::fromUtf8("저장"), latinOnly), QString::fromUtf8("저장"));
    EXPECT_EQ(MissingGlyphs(QString::fromUtf8("保存 ok"), latinOnly), QString::fromUtf8("保存"));
    // The writing systems of the fallbacks cover the two.
    const auto& families = platform::AppHost::AppFontFamilies();
    EXPECT_TRUE(QFontDatabase::writingSystems(families[1]).contains(QFontDatabase::SimplifiedChinese));
    EXPECT_TRUE(QFontDatabase::writingSystems(families[2]).contains(QFontDatabase::Korean));
}

}  // namespace
