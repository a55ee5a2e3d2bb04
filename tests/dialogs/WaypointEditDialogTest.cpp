// The waypoint dialog through its real widgets: the fields filled from a waypoint, the
// proposed name of a new one, OK writing back into the same object, Cancel writing nothing,
// and typed numbers read as "Go" reads them: what is no finite number or lies off the globe
// refused with the same messages.

#include "dialogs/WaypointEditDialog.h"
#include "tests/dialogs/ModalAnswer.h"
#include "tests/dialogs/TypedCoordinateCases.h"
#include "tests/support/TestSupport.h"
#include "trackreader/GpsTrack.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using MapTrack::TrackWayPoint;

namespace {

// The constructor fills latitude, longitude, altitude, time, name, description, dbRowId and
// visible, as the OK test confirms by reading 1600000000, "Vaduz", "Castle", 42 and true back; url
// and type are set afterwards so that test can check that fields the dialog never shows survive OK
// unchanged.
TrackWayPoint sampleWaypoint()
{
    TrackWayPoint waypoint(47.14, 9.52, 455.5f, 1600000000, "Vaduz", "Castle", 42, true);
    waypoint.url = "https://127.0.0.1:1/waypoint";
    waypoint.type = 3;
    waypoint.kind = 0;
    return waypoint;
}

// The dialog shown for one waypoint, and what a user sees and touches in it.
class Dialog {
public:
    // The waypoint is handed over before show() so the fields hold its values once the window is
    // exposed; the wait makes later key and mouse events reach a visible window, and a timeout is
    // only recorded as a failure, so the test goes on.
    Dialog(TrackWayPoint* waypoint, bool isNew)
    {
        dialog.setWaypoint(waypoint, isNew);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, TestSupport::WORK_TIMEOUT_MS));
    }

    // Looks the field up by object name among the dialog's children; a missing field is reported
    // with its name and the null pointer is still returned to the caller.
    QLineEdit* field(const char* name)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    QString text(const char* name) { return field(name)->text(); }

    // Replaces a field's text by typing, as a user does. Qt Test types ASCII only; other
    // text goes in as an input method would insert it.
    void type(const char* name, const QString& text)
    {
        // Select-all followed by Backspace empties the field the way a keyboard user would, so the
        // typed text replaces the old value instead of being appended to it.
        QLineEdit* edit = field(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // One character at or above 0x80 sends the whole text through insert(); "Gänsebühl – 山小屋
        // 🏔" is inserted in one step, while "  47.0987654321 " is typed key by key, blanks
        // included.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }

    // The buttons are reached through the box named "buttonBox" and clicked with the mouse, so the
    // dialog's own button handling runs; a failed ASSERT here only leaves press() early, not the
    // test.
    void press(QDialogButtonBox::StandardButton which)
    {
        auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(which), Qt::LeftButton);
    }

    // Presses OK and answers the box it may show; whether one showed, and what it said.
    bool pressOkAnswering(ModalAnswers::ShownMessage& message)
    {
        // The answerer is installed before the click because a message box opened by OK is modal
        // and would block the click until someone answers it; the callback presses Ok and is
        // handed message, whose title, text and icon the tests read afterwards.
        ModalAnswer<QMessageBox> answer(
            [&](QMessageBox* box) { ModalAnswers::pressButton(box, QMessageBox::Ok, &message); });
        press(QDialogButtonBox::Ok);
        return answer.answered();
    }

    // Public so tests can read result(), windowTitle(), isVisible() and focusWidget() directly; it
    // is destroyed together with the helper when the helper goes out of scope.
    WaypointEditDialog dialog;
};

// Compares only the five values the dialog can edit; the fields the dialog never shows are checked
// in the OK test instead.
void expectUnchanged(const TrackWayPoint& before, const TrackWayPoint& after)
{
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.description, before.description);
    EXPECT_EQ(after.latitude, before.latitude);
    EXPECT_EQ(after.longitude, before.longitude);
    EXPECT_EQ(after.altitude, before.altitude);
}

} // namespace

// Only the three numeric fields ask the input method for a number keyboard; the name field must
// not, or users could not type letters into it.
TEST(WaypointEditDialogTest, FormHasTheTitleAndNumberHints)
{
    TrackWayPoint waypoint = sampleWaypoint();
    Dialog shown(&waypoint, false);
    EXPECT_EQ(shown.dialog.windowTitle(), QStringLiteral("Modify waypoint"));
    for (const char* name : { "edtLat", "edtLng", "edtAltitude" })
        EXPECT_TRUE(shown.field(name)->inputMethodHints() & Qt::ImhFormattedNumbersOnly) << name;
    EXPECT_FALSE(shown.field("edtName")->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
}

// The proposed name is written into the waypoint itself when the dialog opens, so it survives
// Cancel; "Changed" is typed and then cancelled, and the object still reads "Waypoint" once the
// inner block has destroyed the dialog.
TEST(WaypointEditDialogTest, NewWaypointWithoutNameIsNamedWaypointEvenWhenCancelled)
{
    TrackWayPoint waypoint(47.1, 9.5, 0, 0, "", "", -1, true);
    {
        Dialog shown(&waypoint, true);
        EXPECT_EQ(shown.text("edtName"), QStringLiteral("Waypoint"));
        shown.type("edtName", QStringLiteral("Changed"));
        shown.press(QDialogButtonBox::Cancel);
        EXPECT_EQ(shown.dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(waypoint.name, "Waypoint");

    // A new waypoint that already has a name keeps it, both in the field and in the object,
    // without OK being pressed.
    TrackWayPoint named(47.1, 9.5, 0, 0, "Hut", "", -1, true);
    Dialog shownNamed(&named, true);
    EXPECT_EQ(shownNamed.text("edtName"), QStringLiteral("Hut"));
    EXPECT_EQ(named.name, "Hut");
}

// With isNew false no name is proposed, so the field and the object both stay empty.
TEST(WaypointEditDialogTest, ExistingWaypointWithoutNameKeepsItsEmptyName)
{
    TrackWayPoint waypoint(47.1, 9.5, 0, 0, "", "", 7, true);
    Dialog shown(&waypoint, false);
    EXPECT_EQ(shown.text("edtName"), QString());
    EXPECT_EQ(waypoint.name, "");
}

// Coordinates show every digit; the altitude, a float, the shortest text that reads back as
// the same float (752.6, not 752.599976).
TEST(WaypointEditDialogTest, NumbersAreShownInFullWithAPointInEveryLocale)
{
    struct Case {
        const char* name;
        double latitude;
        double longitude;
        float altitude;
        const char* lat;
        const char* lng;
        const char* alt;
    };
    // Coordinates are shown with eight decimals (48.1 becomes "48.10000000"); 1e30f is written out
    // digit by digit with no exponent, and values off the globe such as 200 or 1e20 are shown as
    // they are, not clamped.
    const Case cases[] = {
        { "plain", 48.1, 9.5, 0.0f, "48.10000000", "9.50000000", "0" },
        { "an altitude that is no sum of powers of two", 47.1, 9.5, 752.6f, "47.10000000", "9.50000000",
            "752.6" },
        { "negative", -33.868819, -151.209296, -12.25f, "-33.86881900", "-151.20929600", "-12.25" },
        { "huge altitude", 0.0, 0.0, 1e30f, "0.00000000", "0.00000000", "1000000015047466219876688855040" },
        { "out of range", 200.0, 1e20, 1.5f, "200.00000000", "100000000000000000000.00000000", "1.5" },
    };
    // The expected texts use a decimal point whatever the default locale, so one table serves
    // every pass of the loop.
    TestSupport::inEachLocale([&] {
        for (const Case& c : cases) {
            TrackWayPoint waypoint(c.latitude, c.longitude, c.altitude, 0, "w", "", -1, true);
            Dialog shown(&waypoint, false);
            EXPECT_EQ(shown.text("edtLat"), QString::fromLatin1(c.lat)) << c.name;
            EXPECT_EQ(shown.text("edtLng"), QString::fromLatin1(c.lng)) << c.name;
            EXPECT_EQ(shown.text("edtAltitude"), QString::fromLatin1(c.alt)) << c.name;
        }
    });
}

// OK on the fields as shown keeps the waypoint's numbers as they were, to the last bit.
TEST(WaypointEditDialogTest, OkOnTheShownNumbersKeepsThemExactly)
{
    // FLT_MAX, -FLT_MAX and the smallest denormal test the ends of the float range; memcmp
    // compares bits, so a value that reads back merely close, or with a different sign of zero,
    // fails.
    const float altitudes[]
        = { 752.6f, 461.8f, -0.3f, 0.1f, 1e30f, FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min() };
    TestSupport::inEachLocale([&] {
        for (const float altitude : altitudes) {
            // 47.12345679 has exactly eight decimals, so the shown text reads back to the very
            // same double.
            TrackWayPoint waypoint(47.12345679, -9.5, altitude, 0, "w", "", -1, true);
            Dialog shown(&waypoint, false);
            shown.press(QDialogButtonBox::Ok);
            EXPECT_EQ(shown.dialog.result(), QDialog::Accepted) << altitude;
            EXPECT_EQ(std::memcmp(&waypoint.altitude, &altitude, sizeof altitude), 0)
                << shown.text("edtAltitude").toStdString() << " read back as " << waypoint.altitude;
            EXPECT_EQ(waypoint.latitude, 47.12345679);
            EXPECT_EQ(waypoint.longitude, -9.5);
        }
    });
}

// A waypoint without an altitude shows an empty field, and OK on it keeps none. An empty or
// blank field means no altitude; a number typed, 0 included, is the altitude.
TEST(WaypointEditDialogTest, AnEmptyAltitudeFieldIsNoAltitude)
{
    {
        // The test expects NO_ELEVATION to come out as a NaN altitude once OK has been pressed on
        // the empty field.
        TrackWayPoint waypoint = sampleWaypoint();
        waypoint.altitude = MapTrack::NO_ELEVATION;
        Dialog shown(&waypoint, false);
        EXPECT_EQ(shown.text("edtAltitude"), QString());
        ModalAnswers::ShownMessage message;
        // No message box may appear: an empty altitude field is accepted, not refused.
        EXPECT_FALSE(shown.pressOkAnswering(message)) << message.text.toStdString();
        EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(std::isnan(waypoint.altitude));
    }
    struct Case {
        const char* typed;
        bool none;
        float altitude;
    };
    // Blank and empty text mean no altitude (NaN), while "0" and " 0.0 " store 0.0; "-0.5" shows
    // that negative altitudes are taken.
    const Case cases[] = {
        { "", true, 0 },
        { "   ", true, 0 },
        { "0", false, 0.0f },
        { " 0.0 ", false, 0.0f },
        { "-0.5", false, -0.5f },
    };
    TestSupport::inEachLocale([&] {
        for (const Case& c : cases) {
            // Quotes make the blank cases visible in a failure report, where "   " would otherwise
            // look like nothing at all.
            SCOPED_TRACE(std::string("\"") + c.typed + "\"");
            TrackWayPoint waypoint = sampleWaypoint();
            Dialog shown(&waypoint, false);
            shown.type("edtAltitude", QString::fromLatin1(c.typed));
            ModalAnswers::ShownMessage message;
            EXPECT_FALSE(shown.pressOkAnswering(message)) << message.text.toStdString();
            EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
            if (c.none)
                EXPECT_TRUE(std::isnan(waypoint.altitude)) << waypoint.altitude;
            else
                EXPECT_EQ(waypoint.altitude, c.altitude);
        }
    });
}

// Each editable field is typed: the latitude with blanks around it, the longitude with an exponent
// ("9.6e0" is 9.6) and the altitude "-1.25E3", which is -1250; the name and description contain
// non-ASCII text and therefore go through insert().
TEST(WaypointEditDialogTest, OkWritesEveryFieldBackIntoTheSameWaypointAndNothingElse)
{
    TestSupport::inEachLocale([&] {
        TrackWayPoint waypoint = sampleWaypoint();
        Dialog shown(&waypoint, false);
        shown.type("edtName", QString::fromUtf8("Gänsebühl – 山小屋 🏔"));
        shown.type("edtDescription", QString::fromUtf8("Ausblick über Malbun, café"));
        shown.type("edtLat", QStringLiteral("  47.0987654321 "));
        shown.type("edtLng", QStringLiteral("9.6e0"));
        shown.type("edtAltitude", QStringLiteral("-1.25E3"));
        shown.press(QDialogButtonBox::Ok);

        EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(shown.dialog.isVisible());
        EXPECT_EQ(waypoint.name, "Gänsebühl – 山小屋 🏔");
        EXPECT_EQ(waypoint.description, "Ausblick über Malbun, café");
        EXPECT_DOUBLE_EQ(waypoint.latitude, 47.0987654321);
        EXPECT_DOUBLE_EQ(waypoint.longitude, 9.6);
        EXPECT_FLOAT_EQ(waypoint.altitude, -1250.0f);
        // Untouched: everything the dialog does not show.
        EXPECT_EQ(waypoint.time, 1600000000);
        EXPECT_EQ(waypoint.dbRowId, 42);
        EXPECT_EQ(waypoint.url, "https://127.0.0.1:1/waypoint");
        EXPECT_EQ(waypoint.type, 3);
        EXPECT_TRUE(waypoint.visible);
    });
}

// Only the latitude is typed, so the non-ASCII name and description travel from the object to the
// fields and back on OK without being changed.
TEST(WaypointEditDialogTest, OkKeepsNamesOutsideAscii)
{
    TrackWayPoint waypoint(0, 0, 0, 0, "Ŝtraße ☃", "Žlutý kůň", -1, true);
    Dialog shown(&waypoint, false);
    EXPECT_EQ(shown.text("edtName"), QString::fromUtf8("Ŝtraße ☃"));
    shown.type("edtLat", QStringLiteral("47"));
    shown.press(QDialogButtonBox::Ok);
    EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(waypoint.name, "Ŝtraße ☃");
    EXPECT_EQ(waypoint.description, "Žlutý kůň");
    EXPECT_EQ(waypoint.latitude, 47.0);
}

// The waypoint dialog reads typed coordinates as "Go" does: what one takes the other takes,
// what one refuses the other refuses with the same message. A refused value keeps the
// dialog open with the field focused and its text selected, and the waypoint unchanged.
TEST(WaypointEditDialogTest, TypedCoordinatesAreReadAsGoReadsThem)
{
    // Restores the default locale that was in place before when the test ends; each case then sets
    // its own convention on it.
    TypedCoordinateCases::UserLocale userLocale;
    for (const TypedCoordinateCases::Case& c : TypedCoordinateCases::CASES) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.latitude + " / " + c.longitude);
        userLocale.set(c.convention);
        TrackWayPoint waypoint = sampleWaypoint();
        // A copy taken before the dialog opens, to prove that a refused OK writes nothing into the
        // waypoint.
        const TrackWayPoint before = waypoint;
        Dialog shown(&waypoint, false);
        shown.type("edtLat", QString::fromLatin1(c.latitude));
        shown.type("edtLng", QString::fromLatin1(c.longitude));

        ModalAnswers::ShownMessage message;
        const bool answered = shown.pressOkAnswering(message);

        if (!c.refusal) {
            EXPECT_FALSE(answered) << message.text.toStdString();
            EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
            // A tolerance of 1e-9 because the text is parsed to the nearest double: "47,14" under
            // German must land on 47.14 only up to parsing.
            EXPECT_NEAR(waypoint.latitude, c.expectedLatitude, 1e-9);
            EXPECT_NEAR(waypoint.longitude, c.expectedLongitude, 1e-9);
            continue;
        }
        // ASSERT stops the test here, so the message fields are never compared when no box was
        // shown.
        ASSERT_TRUE(answered);
        EXPECT_EQ(message.title, QStringLiteral("Error"));
        EXPECT_EQ(message.icon, QMessageBox::Warning);
        EXPECT_EQ(message.text, QString::fromLatin1(c.refusal));
        EXPECT_TRUE(shown.dialog.isVisible());
        // The dialog is still visible and its result is still the initial Rejected, because OK was
        // refused without closing it.
        EXPECT_EQ(shown.dialog.result(), QDialog::Rejected);
        // Compares the pointer, not the text, to choose the field that should have focus; in
        // "empty fields" both values are wrong, but the latitude is refused, so edtLat is expected
        // to have focus.
        QLineEdit* field = shown.field(c.refusal == TypedCoordinateCases::LATITUDE_REFUSED ? "edtLat" : "edtLng");
        EXPECT_EQ(shown.dialog.focusWidget(), field);
        // The selection equals the whole text, so the user's next keystroke replaces the refused
        // value.
        EXPECT_EQ(field->selectedText(), field->text());
        expectUnchanged(before, waypoint);
    }
}

// The bounds themselves are on the globe; the altitude must be a finite number within a
// float's range, which the waypoint keeps it in. Whatever else is typed, the name typed
// beside a refused value is not written either.
TEST(WaypointEditDialogTest, TypedNumbersAreStoredOnlyWhenFiniteAndOnTheGlobe)
{
    struct Case {
        const char* field;
        const char* typed;
        // The message shown, or null when the value is stored.
        const char* message;
        double stored;
    };
    // Its bounds stand for the float range: "1e39" lies beyond FLT_MAX and is refused, while
    // "-3.4e38" lies inside it and is stored.
    const char* const altitudeRefused = "The altitude must be a number from -3.4e38 to 3.4e38.";
    // Each case edits one field; "48,5" and "8848,86" are refused because this test runs under
    // English only, and ±90 and ±180 are accepted as the edges of the globe.
    const Case cases[] = {
        { "edtLat", "abc", TypedCoordinateCases::LATITUDE_REFUSED, 0 },
        { "edtLat", "48,5", TypedCoordinateCases::LATITUDE_REFUSED, 0 },
        { "edtLat", "", TypedCoordinateCases::LATITUDE_REFUSED, 0 },
        { "edtLat", "nan", TypedCoordinateCases::LATITUDE_REFUSED, 0 },
        { "edtLng", "1e999", TypedCoordinateCases::LONGITUDE_REFUSED, 0 },
        { "edtLng", "-inf", TypedCoordinateCases::LONGITUDE_REFUSED, 0 },
        { "edtLng", "9.5 east", TypedCoordinateCases::LONGITUDE_REFUSED, 0 },
        { "edtAltitude", "inf", altitudeRefused, 0 },
        { "edtAltitude", "1e39", altitudeRefused, 0 },
        { "edtAltitude", "-1e39", altitudeRefused, 0 },
        { "edtAltitude", "8848,86", altitudeRefused, 0 },
        { "edtAltitude", "nan", altitudeRefused, 0 },
        { "edtAltitude", "12 m", altitudeRefused, 0 },
        { "edtAltitude", "-3.4e38", nullptr, -3.4e38f },
        { "edtLat", "95", TypedCoordinateCases::LATITUDE_REFUSED, 0 },
        { "edtLat", "-90.0001", TypedCoordinateCases::LATITUDE_REFUSED, 0 },
        { "edtLat", "90", nullptr, 90.0 },
        { "edtLat", "-90", nullptr, -90.0 },
        { "edtLng", "181", TypedCoordinateCases::LONGITUDE_REFUSED, 0 },
        { "edtLng", "-180.5", TypedCoordinateCases::LONGITUDE_REFUSED, 0 },
        { "edtLng", "180", nullptr, 180.0 },
        { "edtLng", "-180", nullptr, -180.0 },
    };
    TypedCoordinateCases::UserLocale userLocale;
    userLocale.set(TypedCoordinateCases::Convention::English);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        TrackWayPoint waypoint = sampleWaypoint();
        const TrackWayPoint before = waypoint;
        Dialog shown(&waypoint, false);
        // The name is typed in every case: a refused OK must leave even the valid new name
        // unwritten, and an accepted OK must store "Renamed".
        shown.type("edtName", QStringLiteral("Renamed"));
        shown.type(c.field, QString::fromLatin1(c.typed));

        ModalAnswers::ShownMessage message;
        const bool answered = shown.pressOkAnswering(message);

        if (c.message) {
            EXPECT_TRUE(answered);
            EXPECT_EQ(message.title, QStringLiteral("Error"));
            EXPECT_EQ(message.text, QString::fromLatin1(c.message));
            EXPECT_EQ(message.icon, QMessageBox::Warning);
            EXPECT_TRUE(shown.dialog.isVisible());
            EXPECT_EQ(shown.dialog.result(), QDialog::Rejected);
            EXPECT_EQ(shown.dialog.focusWidget(), shown.field(c.field));
            expectUnchanged(before, waypoint);
        } else {
            EXPECT_FALSE(answered);
            EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
            EXPECT_EQ(waypoint.name, "Renamed");
            const std::string field = c.field;
            // Reads back the value of the field that was typed; the float altitude is widened to
            // double, and c.stored was written as the float literal -3.4e38f, so the comparison is
            // exact.
            const double stored = field == "edtLat" ? waypoint.latitude
                : field == "edtLng"                 ? waypoint.longitude
                                                    : double(waypoint.altitude);
            EXPECT_EQ(stored, c.stored);
        }
    }
}

// All five fields are typed before Cancel, so any value written back early would show up in the
// comparison.
TEST(WaypointEditDialogTest, CancelWritesNothingBack)
{
    TrackWayPoint waypoint = sampleWaypoint();
    const TrackWayPoint before = waypoint;
    Dialog shown(&waypoint, false);
    shown.type("edtName", QStringLiteral("Other"));
    shown.type("edtDescription", QStringLiteral("Other"));
    shown.type("edtLat", QStringLiteral("1"));
    shown.type("edtLng", QStringLiteral("2"));
    shown.type("edtAltitude", QStringLiteral("3"));
    shown.press(QDialogButtonBox::Cancel);
    EXPECT_EQ(shown.dialog.result(), QDialog::Rejected);
    expectUnchanged(before, waypoint);
}
