/*
 * Declares the texts as nested plain structs whose field names serve as the keys of the language
 * documents and as the parts of dotted keys. Each struct lists its fields with AO_FIELDS, and that
 * list is what lets generic code, such as the path lookup behind Localization::Get, walk the tree
 * by name. Sections are held by value, so one Localization owns all its texts and assigning a new
 * one replaces them together. Renaming a field therefore means changing every document and every
 * dotted key that uses it.
 */
#pragma once
// The tree of translated texts. Screens read it as fields (I18n::Current().errors.ConnectionLostMsg);
// 3D labels read it by a dotted key through Get. A language document is one JSON object of the same
// shape: a key per text, a nested object per section. Every text is "" until a document sets it.
#include <string>

#include "core/storage/fields.h"

namespace Internationalization {

// A key starts with the member's name in Localization, not with this type's name:
// "errors.SaveFailedMsg" finds a text, "Errors.SaveFailedMsg" gives "".
struct Errors {
    std::string ConnectionLostMsg;
    std::string WrongUnitsDataMsg;
    std::string NotEnoughUnitsDistance;
    std::string StorageUnavailableMsg;
    std::string SaveFailedMsg;
    // C++ cannot list a struct's fields by itself, so a new text must be added here as well as
    // declared. If it is left out, screens still compile against the field, but a lookup by key
    // cannot find it.
    AO_FIELDS(ConnectionLostMsg, WrongUnitsDataMsg, NotEnoughUnitsDistance, StorageUnavailableMsg, SaveFailedMsg)
};

// Declared ahead of Common, which holds it by value and so needs the complete type. The same order
// holds for the other nested sections here.
struct SideBarCommon {
    std::string BackBtn;
    std::string ReportBtn;
    std::string SaveReportBtn;
    std::string HomeBtn;
    std::string SettingsBtn;
    AO_FIELDS(BackBtn, ReportBtn, SaveReportBtn, HomeBtn, SettingsBtn)
};

struct Common {
    std::string Yes;
    std::string No;
    std::string DeleteBtn;
    std::string CancelBtn;
    // Separate from the text of the same name in sideBarCommon: "common.BackBtn" and
    // "common.sideBarCommon.BackBtn" are set independently, and neither stands in for the other
    // when empty.
    std::string BackBtn;
    std::string Stop;
    std::string ContinueBtn;
    std::string AddBtn;
    std::string SaveBtn;
    std::string Value;
    std::string NoData;
    std::string TestVersion;
    SideBarCommon sideBarCommon;
    // A text of Common itself although it follows a section, so its key has two parts:
    // "common.Alignment".
    std::string Alignment;
    AO_FIELDS(Yes, No, DeleteBtn, CancelBtn, BackBtn, Stop, ContinueBtn, AddBtn, SaveBtn, Value, NoData, TestVersion,
              sideBarCommon, Alignment)
};

// Sits inside Home, so the full key is needed: "home.messages.Scanning" finds a text,
// "messages.Scanning" gives "".
struct Messages {
    std::string Scanning;
    std::string Connecting;
    std::string Success;
    std::string Failed;
    std::string GeolocationDisabled;
    std::string RetryConnection;
    std::string NoAdapter;
    AO_FIELDS(Scanning, Connecting, Success, Failed, GeolocationDisabled, RetryConnection, NoAdapter)
};

struct Home {
    std::string ExpressBtn;
    std::string NewAlignmentBtn;
    std::string ContinueAlignmentBtn;
    // Not the same text as the DemoBtn in Geometry; a translation of one leaves the other as it
    // was.
    std::string DemoBtn;
    std::string NewSearchBtn;
    std::string ShutDownBtn;
    std::string SettingsLbl;
    std::string FromDate;
    std::string SelectDevice;
    std::string UserAgreement;
    std::string AcceptUserAgreement;
    std::string LastUpdated;
    std::string Thanks;
    Messages messages;
    AO_FIELDS(ExpressBtn, NewAlignmentBtn, ContinueAlignmentBtn, DemoBtn, NewSearchBtn, ShutDownBtn, SettingsLbl,
              FromDate, SelectDevice, UserAgreement, AcceptUserAgreement, LastUpdated, Thanks, messages)
};

struct Units {
    // A section has no text of its own: Get("settings.units") gives "". The section's caption
    // therefore needs a field, read as "settings.units.Label".
    std::string Label;
    std::string Mm;
    std::string Inch;
    std::string Mils;
    AO_FIELDS(Label, Mm, Inch, Mils)
};

// The path uses the member name in Settings, which starts in lower case:
// "settings.alignmentType.Plates".
struct AlignmentType {
    std::string Label;
    std::string Plates;
    std::string AdjustableFeet;
    AO_FIELDS(Label, Plates, AdjustableFeet)
};

// A different section from Coupling below: these texts are under "settings.couplingType", those
// under "coupling" at the top level.
struct CouplingType {
    std::string Label;
    std::string Standard;
    std::string SpacerShaft;
    AO_FIELDS(Label, Standard, SpacerShaft)
};

// Label again captions the section itself, as in Units; the remaining texts are its contents.
struct Bluetooth {
    std::string Label;
    std::string MyDevicesLbl;
    std::string SearchDevicesBtn;
    std::string StatusConnected;
    std::string StatusDisconnected;
    AO_FIELDS(Label, MyDevicesLbl, SearchDevicesBtn, StatusConnected, StatusDisconnected)
};

// Mixes sections with plain texts, so key lengths differ: "settings.Precision" has two parts,
// "settings.bluetooth.Label" three.
struct Settings {
    Units units;
    AlignmentType alignmentType;
    CouplingType couplingType;
    std::string Precision;
    std::string UserManual;
    Bluetooth bluetooth;
    std::string DevLogSwitchLbl;
    std::string SoftwareVersionLbl;
    std::string GyroscopeLbl;
    AO_FIELDS(units, alignmentType, couplingType, Precision, UserManual, bluetooth, DevLogSwitchLbl, SoftwareVersionLbl,
              GyroscopeLbl)
};

// Read under "measurement.methods". These are display texts only; the tree links none of them to a
// measuring method, so the caller picks the field.
struct Methods {
    std::string Clock;
    std::string MirelAngle;
    std::string MirelPoints;
    std::string MirelSpin;
    std::string MirelSector;
    AO_FIELDS(Clock, MirelAngle, MirelPoints, MirelSpin, MirelSector)
};

struct SideBarMeasurement {
    std::string ResultBtn;
    std::string TableBtn;
    AO_FIELDS(ResultBtn, TableBtn)
};

// Its key part is the member name "measurementsTable" inside "measurement", as in
// "measurement.measurementsTable.QualityLbl".
struct MeasurementsTable {
    std::string QualityLbl;
    std::string DeleteMeasureModalMsg;
    std::string PrimaryMeasureLbl;
    std::string ControlMeasureLbl;
    AO_FIELDS(QualityLbl, DeleteMeasureModalMsg, PrimaryMeasureLbl, ControlMeasureLbl)
};

// Reached as "measurement.methodSettings", which is shorter than the type name. The prefixes
// Preset and Polling only group names; they are not sections, so "methodSettings.Polling" leads
// nowhere.
struct MeasurementMethodSettings {
    std::string PresetRealtimeTitle;
    std::string PresetRealtimeDescription;
    std::string PresetStandardTitle;
    std::string PresetStandardDescription;
    std::string PresetExpertTitle;
    std::string PresetExpertDescription;
    std::string PresetCustomTitle;
    std::string PresetCustomDescription;
    // Stands alone, unlike the four presets above, which each have a title and a description.
    std::string PresetRecommended;
    std::string PollingTitle;
    std::string PollingDescription;
    // This and the next two are full texts in their own right. An empty one stays empty and does
    // not fall back to PollingDescription; choosing among the four is up to the caller.
    std::string PollingDescriptionOff;
    std::string PollingDescriptionOne;
    std::string PollingDescriptionHalf;
    std::string PollingOffLabel;
    std::string PollingCenterLabel;
    std::string PollingMaxLabel;
    std::string PollingUnit;
    std::string DataFilterTitle;
    std::string DistanceMeterTitle;
    AO_FIELDS(PresetRealtimeTitle, PresetRealtimeDescription, PresetStandardTitle, PresetStandardDescription,
              PresetExpertTitle, PresetExpertDescription, PresetCustomTitle, PresetCustomDescription, PresetRecommended,
              PollingTitle, PollingDescription, PollingDescriptionOff, PollingDescriptionOne, PollingDescriptionHalf,
              PollingOffLabel, PollingCenterLabel, PollingMaxLabel, PollingUnit, DataFilterTitle, DistanceMeterTitle)
};

// Holds four sections beside its own texts. StepBackBtn and StepBackModalMsg are independent
// entries, and a document may set one without the other.
struct Measurement {
    std::string StartBtn;
    std::string MeasureBtn;
    std::string NewMeasureBtn;
    std::string RestartBtn;
    std::string StepBackBtn;
    std::string SelectMethodBtn;
    std::string ClearMeasureModalMsg;
    std::string StepBackModalMsg;
    std::string VibrationLevelLbl;
    std::string ExpertViewLbl;
    std::string Points;
    Methods methods;
    SideBarMeasurement sideBarMeasurement;
    MeasurementsTable measurementsTable;
    MeasurementMethodSettings methodSettings;
    AO_FIELDS(StartBtn, MeasureBtn, NewMeasureBtn, RestartBtn, StepBackBtn, SelectMethodBtn, ClearMeasureModalMsg,
              StepBackModalMsg, VibrationLevelLbl, ExpertViewLbl, Points, methods, sideBarMeasurement, measurementsTable,
              methodSettings)
};

// Used by Report as "header", so its keys begin with "report.header".
struct Header {
    std::string DateLbl;
    std::string CompanyPlaceholder;
    std::string OperatorPlaceholder;
    std::string FileNameLbl;
    std::string UnitsIDsLbl;
    std::string ChangeLogoBtn;
    AO_FIELDS(DateLbl, CompanyPlaceholder, OperatorPlaceholder, FileNameLbl, UnitsIDsLbl, ChangeLogoBtn)
};

// OffsetLbl and FissureLbl also occur in AddToleranceDialog. Get needs the whole path to tell them
// apart: "report.firstMeasurePage.OffsetLbl" or "tolerances.addToleranceDialog.OffsetLbl".
struct MeasurePage {
    std::string VerticalDataLbl;
    std::string HorizontalDataLbl;
    std::string OffsetLbl;
    std::string FissureLbl;
    std::string SpacerShaftLbl;
    std::string FeetCorrectionsLbl;
    std::string ResultQualityLbl;
    std::string AverageValueLbl;
    std::string A;
    std::string B;
    AO_FIELDS(VerticalDataLbl, HorizontalDataLbl, OffsetLbl, FissureLbl, SpacerShaftLbl, FeetCorrectionsLbl,
              ResultQualityLbl, AverageValueLbl, A, B)
};

struct GeometricParamsBlock {
    // Inside this struct the name Header means this text and hides the Header type above.
    std::string Header;
    std::string RotationSpeed;
    std::string CouplingDiameter;
    std::string UnitsDistance;
    std::string AomCouplingDistance;
    std::string CouplingFootDistance;
    std::string FeetDistance;
    std::string SpacerShaftDistance;
    AO_FIELDS(Header, RotationSpeed, CouplingDiameter, UnitsDistance, AomCouplingDistance, CouplingFootDistance,
              FeetDistance, SpacerShaftDistance)
};

// Holds the deepest texts of the tree, four parts down:
// "report.paramsPage.geometricParamsBlock.FeetDistance". Moving the block elsewhere would change
// all those keys.
struct ParamsPage {
    GeometricParamsBlock geometricParamsBlock;
    std::string ToleranceHeader;
    std::string ToleranceRange;
    std::string Goal;
    std::string Result;
    std::string NoSelect;
    std::string ToleranceRpmLbl;
    std::string SoftFootHeader;
    AO_FIELDS(geometricParamsBlock, ToleranceHeader, ToleranceRange, Goal, Result, NoSelect, ToleranceRpmLbl,
              SoftFootHeader)
};

// Has its own SaveBtn and BackBtn beside those in Common, so the report may word them differently,
// and both places need a translation.
struct Report {
    Internationalization::Header header;
    std::string ControlMeasureHeader;
    std::string FirstMeasureHeader;
    MeasurePage firstMeasurePage;
    ParamsPage paramsPage;
    std::string NoControlMeasureMsg;
    std::string ShowBtn;
    std::string HideBtn;
    std::string SaveBtn;
    std::string BackBtn;
    std::string Sign;
    std::string FormatFissure;
    std::string FormatUnit;
    std::string ThermalGrowthHeader;
    std::string SavedMsg;
    std::string NotSavedMsg;
    AO_FIELDS(header, ControlMeasureHeader, FirstMeasureHeader, firstMeasurePage, paramsPage, NoControlMeasureMsg, ShowBtn,
              HideBtn, SaveBtn, BackBtn, Sign, FormatFissure, FormatUnit, ThermalGrowthHeader, SavedMsg, NotSavedMsg)
};

struct SideBarResult {
    std::string LiveAlignmentBtn;
    std::string VirtualAlignmentBtn;
    std::string BasePointsBtn;
    std::string AutoBaseBtn;
    AO_FIELDS(LiveAlignmentBtn, VirtualAlignmentBtn, BasePointsBtn, AutoBaseBtn)
};

// Only the two labels sit directly under "result"; the button texts need the extra part
// "sideBarResult".
struct Result {
    std::string VerticalLbl;
    std::string HorizontalLbl;
    SideBarResult sideBarResult;
    AO_FIELDS(VerticalLbl, HorizontalLbl, sideBarResult)
};

// Used by Live alone, so its texts are not found under "errors".
struct ValidationErrors {
    std::string BlockAngleDeviation;
    std::string BlockPositionInstability;
    std::string SomethingWentWrong;
    AO_FIELDS(BlockAngleDeviation, BlockPositionInstability, SomethingWentWrong)
};

struct SideBarLive {
    std::string ControlMeasureBtn;
    AO_FIELDS(ControlMeasureBtn)
};

struct Live {
    std::string NextBtn;
    std::string LiveToControl;
    std::string TransitionCheck;
    std::string SuccessfulChecking;
    std::string FailedChecking;
    // The member has the same name as its type, so the type must be qualified: unqualified, the
    // name would change its meaning within the struct, which C++ forbids. The key keeps the
    // capital letter too: "live.ValidationErrors.SomethingWentWrong".
    Internationalization::ValidationErrors ValidationErrors;
    SideBarLive sideBarLive;
    AO_FIELDS(NextBtn, LiveToControl, TransitionCheck, SuccessfulChecking, FailedChecking, ValidationErrors, sideBarLive)
};

// MeasureBtn here is "setup.sideBarSetup.MeasureBtn", apart from "measurement.MeasureBtn".
struct SideBarSetup {
    std::string DimensionsBtn;
    std::string SoftFootBtn;
    std::string MeasureBtn;
    std::string TurnAroundBtn;
    std::string TolerancesBtn;
    std::string CouplingBtn;
    std::string RpmBtn;
    std::string ThermalBtn;
    AO_FIELDS(DimensionsBtn, SoftFootBtn, MeasureBtn, TurnAroundBtn, TolerancesBtn, CouplingBtn, RpmBtn, ThermalBtn)
};

// The two messages are its direct texts: "setup.RpmNotPositiveMsg" has two parts, while the button
// texts have three.
struct Setup {
    SideBarSetup sideBarSetup;
    std::string RpmNotPositiveMsg;
    std::string DimensionNotPositiveMsg;
    AO_FIELDS(sideBarSetup, RpmNotPositiveMsg, DimensionNotPositiveMsg)
};

// Present so that documents may hold these sections; they have no texts.
struct SoftFoot {
    // Written by hand in place of an AO_FIELDS list: it accepts any visitor and calls it for
    // nothing, so a key such as "softFoot.Label" finds no field. Soft-foot texts live in
    // ParamsPage and SideBarSetup instead.
    template <class Self, class Visitor>
    static void VisitFields(Self&, Visitor&&) {}
};

// Empty in the same way as SoftFoot; the message about a dimension is in Setup. A first text here
// would need a field and an AO_FIELDS list replacing the hand-written visitor.
struct Dimensions {
    template <class Self, class Visitor>
    static void VisitFields(Self&, Visitor&&) {}
};

// Declared before Tolerances, which embeds it. The three Limit messages are separate texts, one
// for each kind of rejected limit, with no common fallback.
struct AddToleranceDialog {
    std::string Label;
    std::string Placeholder;
    std::string OffsetLbl;
    std::string FissureLbl;
    std::string AcceptableLbl;
    std::string GreatLbl;
    std::string LimitNotPositiveMsg;
    std::string LimitTooLargeMsg;
    std::string LimitsOrderMsg;
    AO_FIELDS(Label, Placeholder, OffsetLbl, FissureLbl, AcceptableLbl, GreatLbl, LimitNotPositiveMsg, LimitTooLargeMsg,
              LimitsOrderMsg)
};

// Direct texts and the dialog share this level: "tolerances.GostTab", but
// "tolerances.addToleranceDialog.Label".
struct Tolerances {
    std::string DeleteToleranceModalMsg;
    AddToleranceDialog addToleranceDialog;
    std::string GostTab;
    std::string StandardTab;
    std::string GostName;
    std::string AccuracyLbl;
    AO_FIELDS(DeleteToleranceModalMsg, addToleranceDialog, GostTab, StandardTab, GostName, AccuracyLbl)
};

struct Coupling {
    std::string Diameter;
    // The spelling is part of the key. Correcting it here alone would leave the text empty with
    // every document that still uses the old key.
    std::string MetricFissureStandart;
    std::string MetricFissureCustom;
    std::string ImperialFissureStandart;
    std::string ImperialFissureCustom;
    AO_FIELDS(Diameter, MetricFissureStandart, MetricFissureCustom, ImperialFissureStandart, ImperialFissureCustom)
};

// Read under "geometry". RetryBtn and DemoBtn belong to this section and do not follow changes to
// similar texts in Home.
struct Geometry {
    std::string Point;
    std::string DemoMark;
    std::string ConnectionFailedMsg;
    std::string RetryBtn;
    std::string DemoBtn;
    AO_FIELDS(Point, DemoMark, ConnectionFailedMsg, RetryBtn, DemoBtn)
};

// The root of every dotted key: the first part names a member here. Copying it copies all strings,
// so a caller that only reads should hold a reference.
class Localization {
public:
    Internationalization::Errors errors;
    Internationalization::Common common;
    Internationalization::Home home;
    Internationalization::Settings settings;
    Internationalization::Measurement measurement;
    Internationalization::Report report;
    Internationalization::Result result;
    Internationalization::Live live;
    Internationalization::Setup setup;
    Internationalization::SoftFoot softFoot;
    Internationalization::Dimensions dimensions;
    Internationalization::Tolerances tolerances;
    Internationalization::Coupling coupling;
    Internationalization::Geometry geometry;
    // The one text directly at the root, so its key is a single part, "Rpm", and in a document it
    // stands beside the sections.
    std::string Rpm;
    // A section left off this list would be lost to key lookup with everything below it, however
    // complete its own list is.
    AO_FIELDS(errors, common, home, settings, measurement, report, result, live, setup, softFoot, dimensions, tolerances,
              coupling, geometry, Rpm)

    // The text at a dotted key ("common.sideBarCommon.HomeBtn"). Every miss gives "": an empty key,
    // an empty part, a name that differs in case, a section instead of a text.
    std::string Get(const std::string& key) const;
};

}  // namespace Internationalization
