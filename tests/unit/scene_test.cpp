// The scene's drawing and the teapot's motion, frame by frame, against the
// recorded GL calls.
#include "program_state.h"
#include "recorder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// What moved the teapot within one frame, in the order the stages ran.
struct Move {
    // readFrame infers the kind from the GL calls: a glTranslatef starts as a side, and a
    // glRotated at a corner makes it an opening or a turn by its sign. A turnEnd is a lone
    // glLoadIdentity.
    enum Kind { opening, turn, turnEnd, side } kind;
    int where = -1;     // corner of a turn (0, 1, 2) or side (1, 2, 3)
    // A turn drawn at -121 is stored as 121. An opening, drawn at a positive angle, is therefore
    // stored negative.
    double angle = 0.0; // the turn's angle, as teapotAngle (not negated)
    float x = 0.0f, z = 0.0f;
};

struct Frame {
    std::vector<Call> calls;
    std::vector<Move> moves;
    float phase = 0.0f, angle = 0.0f; // after the frame
    double size = 0.0;                // the teapot's
    // Describes the last placement before the teapot, since each glLoadIdentity clears it;
    // rotation has a meaning when this is true.
    bool rotated = false;
    double rotation = 0.0; // of the teapot as drawn
    float x = 0.0f, z = 0.0f;
};

// Arguments are compared exactly, without a tolerance, so a tiny drift counts as a difference. The
// names go through std::string to compare the text, not the pointers.
bool sameCalls(const Call& a, const Call& b)
{
    return std::string(a.name) == b.name && a.args == b.args && a.argCount == b.argCount && a.text == b.text;
}

bool sameCalls(const std::vector<Call>& a, const std::vector<Call>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameCalls(a[i], b[i]))
            return false;
    return true;
}

// Has to compare exactly: a turn is drawn precisely at a corner, while a step along a side that
// comes close, such as (4.9666667, -4.9333334), gives -1 and stays a side.
int cornerAt(float x, float z)
{
    if (x == 5.0f && z == -5.0f)
        return 0;
    if (x == 0.0f && z == 5.0f)
        return 1;
    if (x == -5.0f && z == -5.0f)
        return 2;
    return -1;
}

// Reads the teapot's part of a frame: everything after its colour is set.
Frame readFrame(std::vector<Call> calls)
{
    Frame frame;
    std::size_t i = 0;
    // The recorded arguments are floats widened to double, so the search uses 0.2f and 0.3f; the
    // double 0.2 would not match.
    while (i < calls.size() && !(std::string(calls[i].name) == "glColor3f" && calls[i].arg(0) == 1.0f &&
                                 calls[i].arg(1) == 0.2f && calls[i].arg(2) == 0.3f))
        ++i;
    // Starts after the colour. If the colour was not found, i is already past the end and the
    // frame keeps size 0 and no moves.
    for (++i; i < calls.size(); ++i) {
        const Call& call = calls[i];
        const std::string name = call.name;
        if (name == "glutWireTeapot") {
            frame.size = call.arg(0);
            // Stopping here keeps the camera calls that the chase view adds after the teapot out
            // of the moves.
            break;
        }
        if (name == "glLoadIdentity") {
            // A bare reset, with no placement after it, ends a turn.
            const bool placed = i + 1 < calls.size() && std::string(calls[i + 1].name) == "glTranslatef";
            if (!placed)
                frame.moves.push_back({Move::turnEnd});
            // A frame can place the teapot twice, as when a side ends and its turn begins, so what
            // the earlier placement set is dropped.
            frame.rotated = false;
        } else if (name == "glTranslatef") {
            frame.x = float(call.arg(0));
            frame.z = float(call.arg(2));
            EXPECT_EQ(call.arg(1), 0.0);
            frame.moves.push_back({Move::side, -1, 0.0, frame.x, frame.z});
        } else if (name == "glRotated") {
            EXPECT_EQ(call.arg(1), 0.0);
            EXPECT_EQ(call.arg(2), 1.0);
            EXPECT_EQ(call.arg(3), 0.0);
            frame.rotated = true;
            frame.rotation = call.arg(0);
            // Relies on the order translate, then rotate: the last move is the placement that this
            // rotation belongs to.
            Move& move = frame.moves.back();
            if (move.kind == Move::side && cornerAt(move.x, move.z) >= 0) {
                // Both the opening and a turn happen at corner 0. The sign tells them apart: frame
                // 1 rotates by 66, frame 262 by -1.
                move.kind = call.arg(0) > 0 ? Move::opening : Move::turn;
                move.where = cornerAt(move.x, move.z);
                move.angle = -call.arg(0);
            } else {
                move.where = call.arg(0) == -120.0 ? 1 : call.arg(0) == -240.0 ? 2 : -1;
            }
        }
    }
    for (Move& move : frame.moves)
        if (move.kind == Move::side && move.where < 0)
            move.where = 3; // side 3 is the one drawn without rotation
    // These come from the program's globals, not from the calls, so readFrame has to run before
    // the next drawScene moves them on.
    frame.phase = teapotPhase;
    frame.angle = teapotAngle;
    frame.calls = std::move(calls);
    return frame;
}

Frame drawFrame()
{
    clearCalls();
    drawScene();
    return readFrame(recordedCalls());
}

// Frames numbered from 1, the first call of drawScene; index 0 is unused.
std::vector<Frame> drawFrames(int count)
{
    std::vector<Frame> frames(1);
    for (int i = 0; i < count; ++i)
        frames.push_back(drawFrame());
    return frames;
}

bool hasMove(const Frame& frame, Move::Kind kind, int where)
{
    for (const Move& move : frame.moves)
        if (move.kind == kind && move.where == where)
            return true;
    return false;
}

// The frames in [first, last] are exactly those in which `kind` runs at `where`.
void expectRunsExactlyIn(const std::vector<Frame>& frames, Move::Kind kind, int where, int first, int last)
{
    // Looks 40 frames beyond each end as well, clipped to the frames drawn, to catch a move that
    // starts early or ends late. For side 1, 28 to 85, that is frames 1 to 125; the next tour's
    // side 1 at 314 stays outside.
    for (int n = std::max(1, first - 40); n <= last + 40 && n < int(frames.size()); ++n)
        EXPECT_EQ(hasMove(frames[std::size_t(n)], kind, where), n >= first && n <= last)
            << "frame " << n << ", move kind " << kind << " at " << where;
}

std::vector<double> turnAngles(const std::vector<Frame>& frames, int corner, int first, int last)
{
    std::vector<double> angles;
    for (int n = first; n <= last; ++n)
        for (const Move& move : frames[std::size_t(n)].moves)
            if (move.kind == Move::turn && move.where == corner)
                angles.push_back(move.angle);
    return angles;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }
};

TEST_F(SceneTest, OpeningGrowsAndSpinsTheTeapotAtCornerZero)
{
    const std::vector<Frame> frames = drawFrames(28);
    // The phase after frames 1 to 26, from a start of -100: the steps shrink from 11 to 1. Frame
    // 27 has no entry because it goes on to 0.1.
    const int phases[] = {-89, -80, -71, -63, -56, -50, -44, -39, -35, -31, -27, -24, -21,
                          -18, -16, -14, -12, -10, -8,  -7,  -6,  -5,  -4,  -3,  -2,  -1};
    for (int n = 1; n <= 27; ++n) {
        const Frame& frame = frames[std::size_t(n)];
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_EQ(frame.moves.size(), 1u);
        EXPECT_EQ(frame.moves[0].kind, Move::opening);
        EXPECT_EQ(frame.x, 5.0f);
        EXPECT_EQ(frame.z, -5.0f);
        // Size and angle follow from how far the phase has come from -100.
        const int grown = n < 27 ? 100 + phases[n - 1] : 100;
        // Repeats the rounding to float and back, which the exact comparison needs. Frame 1: phase
        // -89 gives grown 11, so the size is 2 * 0.11 = 0.22 and the rotation 0.11 * 600 = 66.
        EXPECT_EQ(frame.size, 2.0 * double(float(grown / 100.0)));
        EXPECT_EQ(frame.rotation, double(float(grown / 100.0 * 600.0)));
        if (n < 27) {
            EXPECT_EQ(frame.phase, float(phases[n - 1]));
        }
    }
    EXPECT_NEAR(frames[1].size, 0.22, 1e-7);
    EXPECT_EQ(frames[1].rotation, 66.0);
    EXPECT_NEAR(frames[2].size, 0.4, 1e-7);
    EXPECT_EQ(frames[2].rotation, 120.0);
    EXPECT_EQ(frames[27].size, 2.0);
    // 600 is the same heading as the -120 that side 1 draws with, two full circles apart, so the
    // teapot does not jump at the handover.
    EXPECT_EQ(frames[27].rotation, 600.0);
    // The opening ends exactly at 0, and hands over to side 1 at 0.1.
    EXPECT_EQ(frames[27].phase, 0.1f);
    EXPECT_EQ(frames[27].angle, 120.0f);
    EXPECT_EQ(frames[28].phase, float(double(0.1f) + 0.05));
    EXPECT_EQ(frames[28].moves.size(), 1u);
    EXPECT_TRUE(hasMove(frames[28], Move::side, 1));
}

TEST_F(SceneTest, FrameTableOfTheFirstTour)
{
    const std::vector<Frame> frames = drawFrames(320);

    // Frames 85 and 173 are in two rows each, because the last step along the side and the first
    // of the turn share a frame. Side 3 and the turn at corner 0 do not overlap.
    expectRunsExactlyIn(frames, Move::opening, 0, 1, 27);
    expectRunsExactlyIn(frames, Move::side, 1, 28, 85);
    expectRunsExactlyIn(frames, Move::turn, 1, 85, 114);
    expectRunsExactlyIn(frames, Move::side, 2, 115, 173);
    expectRunsExactlyIn(frames, Move::turn, 2, 173, 202);
    expectRunsExactlyIn(frames, Move::side, 3, 203, 261);
    expectRunsExactlyIn(frames, Move::turn, 0, 262, 313);
    EXPECT_TRUE(hasMove(frames[314], Move::side, 1));

    // Side 1 lands on 15 through rounding: 14.9499998 + 0.05 is 15 in floats.
    EXPECT_EQ(frames[84].phase, 14.9499998f);
    EXPECT_EQ(float(double(frames[84].phase) + 0.05), 15.0f);

    // One angle for each frame from 85 to 114. The steps grow from 1 degree to 12 (177 to 189) and
    // shrink to 1 again.
    const std::vector<double> corner1 = {121, 122, 123, 124, 125, 127, 129, 131, 134, 137, 141, 146, 152, 159, 167,
                                         177, 189, 200, 209, 216, 221, 225, 229, 232, 234, 236, 237, 238, 239, 240};
    EXPECT_EQ(turnAngles(frames, 1, 85, 114), corner1);

    const std::vector<double> corner2 = turnAngles(frames, 2, 173, 202);
    ASSERT_EQ(corner2.size(), 30u);
    EXPECT_EQ(corner2.front(), 241.0);
    EXPECT_EQ(corner2.back(), 360.0);
    for (std::size_t i = 0; i < corner1.size(); ++i)
        EXPECT_EQ(corner2[i] - 120.0, corner1[i]) << "the turns at corners 1 and 2 ease alike";

    // This turn makes three full circles more than the others: 1200 = 3 * 360 + 120, which ends on
    // side 1's heading.
    const std::vector<double> corner0 = turnAngles(frames, 0, 262, 313);
    const std::vector<double> corner0Start = {1,   2,   3,   4,   5,   7,   9,   11,  14,  17,  21,
                                              26,  32,  39,  47,  57,  69,  83,  100, 121, 146, 176,
                                              212, 255, 307, 369, 443, 532, 639, 752, 842, 914, 972};
    ASSERT_EQ(corner0.size(), 52u);
    EXPECT_EQ(std::vector<double>(corner0.begin(), corner0.begin() + 33), corner0Start);
    EXPECT_EQ(corner0.back(), 1200.0);
    // After the 33 listed angles the braking is checked: no step is larger than the one before it.
    // The first compares the step from 972 with 972 - 914 = 58.
    for (std::size_t i = 33; i < corner0.size(); ++i)
        EXPECT_LE(corner0[i] - corner0[i - 1], corner0[i - 1] - corner0[i - 2]) << "step " << i;

    // Each turn ends by handing over to the next side within the same frame.
    for (int n : {115, 203, 314}) {
        ASSERT_EQ(frames[std::size_t(n)].moves.size(), 2u) << "frame " << n;
        EXPECT_EQ(frames[std::size_t(n)].moves[0].kind, Move::turnEnd) << "frame " << n;
    }
    EXPECT_EQ(frames[114].angle, 240.0f);
    EXPECT_EQ(frames[115].angle, 240.0f);
    // The angle comes back within one circle: the turn to 360 leaves 0 here, and the one to 1200
    // leaves 120 at frame 314.
    EXPECT_EQ(frames[203].angle, 0.0f);
    EXPECT_EQ(frames[314].angle, 120.0f);

    // Side 1 begins again in the same state as after the opening.
    for (const auto member : {&Frame::phase, &Frame::angle, &Frame::x, &Frame::z})
        EXPECT_EQ(frames[28].*member, frames[314].*member);
    EXPECT_EQ(frames[28].rotation, frames[314].rotation);
    // Frames 28 and 314 differ by the reset that ends the turn, so the calls are compared from the
    // next frame on, 286 apart.
    EXPECT_TRUE(sameCalls(frames[29].calls, frames[315].calls));
}

TEST_F(SceneTest, FirstStepOfEachSidePlacesTheTeapotNextToItsCorner)
{
    const std::vector<Frame> frames = drawFrames(314);
    struct Case {
        int frame;
        float x, z;
        bool rotated;
        double rotation;
    };
    // Each side starts 0.1 past its corner, out of the 15 that a side takes in phase. From (5, -5)
    // towards (0, 5) that gives x = 5 - 5 * 0.1 / 15, about 4.96667, and z = -5 + 10 * 0.1 / 15,
    // about -4.93333.
    const Case cases[] = {
        {28, 4.9666667f, -4.9333334f, true, -120.0},
        {314, 4.9666667f, -4.9333334f, true, -120.0},
        {115, -0.0333335f, 4.9333329f, true, -240.0},
        {203, -4.9333329f, -5.0f, false, 0.0},
    };
    for (const Case& c : cases) {
        const Frame& frame = frames[std::size_t(c.frame)];
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        // The positions are given to seven or eight digits.
        EXPECT_NEAR(frame.x, c.x, 1e-7);
        EXPECT_NEAR(frame.z, c.z, 1e-7);
        // Reads the global as frame 314 left it; readFrame has checked the height of each frame's
        // own translation.
        EXPECT_EQ(teapotPos[1], 0.0f);
        EXPECT_EQ(frame.rotated, c.rotated);
        if (c.rotated) {
            EXPECT_EQ(frame.rotation, c.rotation);
        }
        EXPECT_EQ(frame.size, 2.0);
    }
}

TEST_F(SceneTest, SideThreeWrapsJustShortOfCornerZeroAndTheTurnStartsNextFrame)
{
    const std::vector<Frame> frames = drawFrames(262);
    const Frame& wrap = frames[261];
    // The phase after the frame is already 0, though the teapot was still drawn just short of the
    // corner.
    EXPECT_EQ(wrap.phase, 0.0f);
    EXPECT_FALSE(wrap.rotated);
    EXPECT_EQ(wrap.z, -5.0f);
    EXPECT_LT(wrap.x, 5.0f);
    EXPECT_GT(wrap.x, 4.9f);
    ASSERT_EQ(frames[262].moves.size(), 1u);
    EXPECT_EQ(frames[262].moves[0].kind, Move::turn);
    EXPECT_EQ(frames[262].moves[0].where, 0);
    EXPECT_EQ(frames[262].moves[0].angle, 1.0);
}

TEST_F(SceneTest, PhaseStepsEaseAlongASide)
{
    struct Case {
        float phase, step;
    };
    // Middle of each side, near its corners, and just past a corner.
    const Case cases[] = {{7.5f, 0.75f},  {14.9f, 0.05f}, {0.15f, 0.05f},  {22.5f, 0.75f},
                          {29.9f, 0.05f}, {37.5f, 0.75f}, {44.97f, 0.05f}, {10.0f, 0.55f}};
    for (const Case& c : cases) {
        resetProgramState();
        teapotPhase = c.phase;
        teapotAngle = 120.0f;
        drawFrame();
        const double expected = double(c.phase) + double(c.step);
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        // Picks out the last but one case: 44.97 + 0.05 = 45.02 passes the end of side 3 at 45.
        if (c.phase > 44.0f) {
            EXPECT_EQ(teapotPhase, 0.0f) << "side 3 wraps to 0";
        } else {
            EXPECT_NEAR(teapotPhase, expected, 1e-5);
        }
    }
}

TEST_F(SceneTest, StaticObjectsAreDrawnTheSameInEveryFrame)
{
    clearCalls();
    drawScene();
    const std::vector<Call> first = recordedCalls();
    // Everything before the teapot's colour is the static part of the frame.
    const int teapotColour = [&] {
        for (std::size_t i = 0; i < first.size(); ++i)
            if (std::string(first[i].name) == "glColor3f" && first[i].arg(0) == 1.0f && first[i].arg(1) == 0.2f)
                return int(i);
        return -1;
    }();
    ASSERT_GT(teapotColour, 0);
    const std::vector<Call> statics(first.begin(), first.begin() + teapotColour);

    const std::string expected = "glMatrixMode(GL_MODELVIEW)\n"
                                 "glLoadIdentity()\n"
                                 "glBegin(GL_POLYGON)\n"
                                 "glColor3f(1, 0, 0)\nglVertex3f(-10, 0, -10)\n"
                                 "glColor3f(0, 1, 0)\nglVertex3f(10, 0, -10)\n"
                                 "glColor3f(0, 0, 1)\nglVertex3f(10, 0, 10)\n"
                                 "glColor3f(0, 1, 1)\nglVertex3f(-10, 0, 10)\n"
                                 "glEnd()\n"
                                 "glColor3f(0, 0.800000012, 0.699999988)\n"
                                 "glBegin(GL_LINE_LOOP)\n"
                                 "glVertex3f(0, 0, 5)\nglVertex3f(-5, 0, -5)\nglVertex3f(5, 0, -5)\n"
                                 "glEnd()\n"
                                 "glLoadIdentity()\nglColor3f(1, 1, 0.600000024)\nglTranslatef(5, 0, 1)\n"
                                 "glutWireSphere(1.5, 15, 15)\n"
                                 "glLoadIdentity()\nglColor3f(0.600000024, 1, 1)\nglTranslatef(-5, 0, 4)\n"
                                 "glMateriali(GL_FRONT, GL_SHININESS, 0)\n"
                                 "glutSolidCube(2)\n";
    EXPECT_EQ(describeAll(statics), expected);

    // Over more than a tour, with the chase view on for part of it, the static
    // part never changes and exactly one teapot is drawn per frame.
    for (int n = 2; n <= 700; ++n) {
        // Off up to frame 99, on from 100 to 199, then alternating by hundreds. The camera's calls
        // come after the teapot, so the static part begins the frame in either view.
        chaseMode = static_cast<unsigned char>((n / 100) % 2);
        clearCalls();
        drawScene();
        const std::vector<Call>& calls = recordedCalls();
        ASSERT_GE(calls.size(), statics.size());
        ASSERT_TRUE(sameCalls(std::vector<Call>(calls.begin(), calls.begin() + teapotColour), statics))
            << "frame " << n;
        EXPECT_EQ(callsNamed("glutWireTeapot").size(), 1u) << "frame " << n;
    }
}

TEST_F(SceneTest, ChaseModeEndsEveryFrameByAimingAtTheTeapot)
{
    for (const int mode : {0, 1}) {
        resetProgramState();
        chaseMode = static_cast<unsigned char>(mode);
        for (int n = 1; n <= 400; ++n) {
            clearCalls();
            drawScene();
            const std::vector<Call>& calls = recordedCalls();
            const int teapot = findCall("glutWireTeapot");
            ASSERT_GE(teapot, 0);
            const std::vector<Call> after(calls.begin() + teapot + 1, calls.end());
            if (!mode) {
                EXPECT_TRUE(after.empty()) << describeAll(after);
                continue;
            }
            ASSERT_EQ(after.size(), 4u) << "frame " << n << "\n" << describeAll(after);
            EXPECT_EQ(describe(after[0]), "glMatrixMode(GL_PROJECTION)");
            EXPECT_EQ(describe(after[2]), "gluPerspective(40, -1, 0, 10)");
            const Call& look = after[3];
            ASSERT_STREQ(look.name, "gluLookAt");
            EXPECT_EQ(look.arg(3), double(teapotPos[0]));
            EXPECT_EQ(look.arg(4), 0.0);
            EXPECT_EQ(look.arg(5), double(teapotPos[2]));
            // The teapot's own translation in this frame is where the camera looks.
            const std::vector<Call> moves = callsNamed("glTranslatef");
            // The sphere and the cube are translated as well; the teapot comes after them, so its
            // translation is the last.
            EXPECT_EQ(look.arg(3), moves.back().arg(0));
            EXPECT_EQ(look.arg(5), moves.back().arg(2));
        }
    }
}

// After the opening the motion repeats every 286 frames, to the bit: the
// calls of every frame and the state after it equal those one tour earlier.
void expectPeriodicOver(long frames)
{
    constexpr int period = 286;
    // Frame 28 starts side 1 from the opening, frame 314 from the turn at
    // corner 0 (one reset more); from frame 29 on the calls repeat exactly.
    constexpr int firstOfTour = 29;
    std::vector<std::vector<Call>> tour(period);
    std::vector<MotionState> states(period);
    for (long n = 1; n <= frames; ++n) {
        clearCalls();
        drawScene();
        if (n < firstOfTour)
            continue;
        // Frame 29 goes to slot 0, frame 314 to slot 285 and frame 315 to slot 0 again, where its
        // counterpart of one tour earlier lies.
        const auto slot = std::size_t((n - firstOfTour) % period);
        // The first tour just fills the slots. The state is compared too, since a difference in it
        // need not show in the calls of the same frame.
        if (n >= firstOfTour + period &&
            (!sameCalls(tour[slot], recordedCalls()) || !(states[slot] == motionState()))) {
            ADD_FAILURE() << "frame " << n << " differs from frame " << n - period << ":\n"
                          << describeAll(tour[slot]) << "---\n"
                          << describeAll(recordedCalls());
            return;
        }
        // From the second tour on this equals what it replaces, so each comparison reaches back to
        // the first tour and slow drift would show.
        tour[slot] = recordedCalls();
        states[slot] = motionState();
    }
}

TEST_F(SceneTest, TourRepeatsEvery286FramesWithoutDriftOverTenMillionFrames) { expectPeriodicOver(10'000'000); }

} // namespace
