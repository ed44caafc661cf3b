// Everything that differs between the six tattoo designs, as constant tables: the pictures, the
// strokes traced dot by dot, where the outline pieces and the tattoo's parts lie, and the values
// of the transfer and of the praise that set one design apart from another. All positions are
// design units (1024 x 768, origin bottom left).
#pragma once

#include <array>
#include <span>

// A plain pair, so the tables can be written as braced numbers and built at compile time. It also
// holds the two offsets in Design, which are window points, so the type does not tell which unit a
// value is in.
struct DesignPoint {
  float x, y;
};

// One stroke of the outline: traced while `stage` (and, at stage 9, `strokePass`) has the given
// value; its dots in tracing order; closed strokes end back at dot 1.
struct Stroke {
  // The tables use the odd stages 1, 3, 5, 7 and 9 for a design's first five strokes. From the
  // sixth stroke on the stage stays 9 and strokePass tells the strokes apart, so the two values
  // together must be unique within a design.
  int stage;
  // Even values, two apart: from the fifth stroke on, stroke n has 2 * (n - 5). Design 3's stroke
  // 10 therefore has 10 and design 5's stroke 11 has 12.
  int strokePass;  // at stage 9 in designs with extra strokes; 0 otherwise
  // The dot list of a closed stroke does not repeat dot 1 at its end; this flag adds the closing
  // step instead. Writing dot 1 twice would make the stroke one step too long.
  bool closed;
  // True for strokes 1, 2, 5 and 6 of design 3 and for every stroke of design 4 but the second;
  // false in the other designs.
  bool refreshesHighlight;  // the completing step moves the pulse on at once
  // A view, not a copy, so the points must outlive the stroke. The arrays below are at namespace
  // scope and last as long as the program; a span over a local array would dangle. The longest
  // lists have ten dots, within kDotCount.
  std::span<const DesignPoint> dots;
  // The unsigned size becomes an int so that finalTraceStep can add to it and be compared with a
  // signed step. d1s1 has 6 dots and is closed, so its final step is 7; d2s1 has 3 and is open, so
  // its final step is 3.
  int dotCount() const { return static_cast<int>(dots.size()); }
  // The value traceStep reaches when the stroke is complete.
  int finalTraceStep() const { return dotCount() + (closed ? 1 : 0); }
};

// The highlight pulse of the target dot: two scale-to actions, as factors of the mean scale.
struct Pulse {
  // One beat lasts the sum of both times: 1.0 second for the large and medium pulses, 0.5 for the
  // small one.
  double firstSeconds;
  // A scale to reach, not a change to the present one: at a mean scale of 1.5 the large pulse goes
  // to 1.1 * 1.5 = 1.65, then to 0.9 * 1.5 = 1.35.
  float firstFactor;
  double secondSeconds;
  float secondFactor;
};

// The rows of kDesigns name these fields in designated initializers, which C++ requires in
// declaration order: moving a field here means moving it in each row. A field left out of a row
// still compiles and becomes zero, null or an empty span, so a new field needs a value in all the
// rows.
struct Design {
  // Counts from 1, while the table is indexed from 0; designRow makes the conversion.
  int number;
  const char* className;
  // Different in each row but not in step with the number (design 1 has 700, design 2 has 1000),
  // so it can't be computed from it. A new design needs a value not yet taken.
  int layerTag;
  const char* greenGuide;
  const char* completeOutline;
  // Stroke numbers start at 1, so the stroke at index 0 uses the picture numbered 1.
  const char* outlinePartPattern;  // %d = stroke number
  const char* outlineSheet;        // on the transfer sheet
  const char* outlineSheetRubbed;  // the faint outline rubbing leaves
  // Kept whole for each design because the file names are not uniform: design 3 has no space
  // before the bracket, the others have one. Building the name from the design number alone would
  // miss design 3's pictures.
  const char* partPattern;         // %d = part number
  // Goes together with the pulse: 1.0 with the large one, 0.6 with the medium one and 0.2 with the
  // small one. Changing one without the other changes how far the target dot stands out.
  float dotScale;
  // In stroke order. A piece lies near the middle of its stroke, which helps to check a new entry:
  // design 1's first stroke spans x 351.27 to 563.92 and y 265.20 to 469.86, with its middle at
  // (457.60, 367.53), and its piece is at (457.09, 367.03).
  std::span<const DesignPoint> outlinePartPositions;  // one per stroke
  // The length of this list is the design's part count, so a part added or removed here changes
  // partCount with it, and the numbered part pictures have to match.
  std::span<const DesignPoint> partPositions;         // on the body close-up
  // In tracing order. The index also selects the entry in outlinePartPositions, so reordering
  // strokes means reordering the pieces and their numbered pictures too.
  std::span<const Stroke> strokes;
  // Equivalent to having more than five strokes: designs 1 and 6 have exactly five and need only
  // the stage to tell them apart.
  bool hasStrokePass;  // designs two to five trace extra strokes at stage 9
  // One less than resetLimit in each row. For designs 1, 5 and 6 it is also the longest stroke's
  // dot count less one: 9 dots give 8, 10 dots give 9. Designs 2, 3 and 4 have shorter strokes and
  // keep 8.
  int lastHighlightIndex;
  // In designs 1, 5 and 6 the longest closed stroke ends one step past this limit: d1s3 has 9 dots
  // and ends at 10, against a limit of 9. Shorter strokes end at or below it, as d1s1 does at 7,
  // so the limit alone does not tell a finished stroke from an unfinished one.
  int resetLimit;  // a touch up resets the stroke while traceStep is at most this
  Pulse pulse;
  // 100 divided by the stroke count, cut to two decimals: 5 strokes give 20, 6 give 16.66, 7 give
  // 14.28, 11 give 9.09. Where it was cut the sum stays just short of 100 (6 * 16.66 = 99.96), so
  // a full bar can't be detected by comparing the sum with 100.
  float barIncrement;  // stroke bar percentage per completed stroke
  // What tatooo_completed requires of strokePass besides stage 10 (-1: nothing).
  int completedRequiresStrokePass;
  // Transfer: where the paper and glue sheet land (a design position, then an offset in window
  // points), where the outline sheet lands, and how far the towel leaves to the left.
  DesignPoint sheetsAt;
  // Window points do not grow with the window, so this must not be folded into sheetsAt. With the
  // origin at the bottom left a negative y moves down: designs 1, 3 and 6 go down by 25, designs 2
  // and 4 up by 25, design 5 right and up by 30.
  DesignPoint sheetsOffset;
  DesignPoint outlineSheetAt;
  DesignPoint outlineSheetOffset;
  // A distance, so it is positive although the movement is to the left. Design 1 uses 950 and the
  // others 1200.
  float towelLeaves;        // window points, to the left
  // The same in all designs but the fifth, which rests a little further right at 810.
  float legCloseUpX;        // where the leg close-up comes to rest
  // True only for design 3, whose first two parts lie almost on top of each other, about 4 units
  // apart across and 11 up and down.
  bool pairsFirstTwoParts;  // painting part 1 or 2 paints both

  // Both counts come from the spans rather than from stored numbers, so they can't disagree with
  // the lists.
  int strokeCount() const { return static_cast<int>(strokes.size()); }
  int partCount() const { return static_cast<int>(partPositions.size()); }
  // The strokePass of the last stroke, and the value it takes after it (Part of the stroke
  // completion): only for designs with extra strokes.
  int lastStrokePass() const { return strokes.back().strokePass; }
};

namespace design_data {

using P = DesignPoint;

// ---- Stroke dots --------------------------------------------------------------------------

inline constexpr P d1s1[] = {{563.92f, 469.86f}, {494.03f, 394.98f}, {487.04f, 308.13f},
                             {445.11f, 265.20f}, {351.27f, 281.17f}, {424.15f, 403.97f}};
// Closed with only three dots, so the fourth step returns to dot 1.
inline constexpr P d1s2[] = {{351.27f, 272.18f}, {467.08f, 218.27f}, {421.15f, 152.38f}};
// The longest stroke of design 1: nine dots and the closing step make 10, the first value above
// the design's resetLimit of 9.
inline constexpr P d1s3[] = {{388.20f, 390.99f}, {351.27f, 327.09f}, {354.26f, 196.31f},
                             {325.31f, 194.31f}, {330.30f, 322.10f}, {293.36f, 387.00f},
                             {314.33f, 401.97f}, {341.28f, 330.09f}, {366.24f, 394.98f}};
inline constexpr P d1s4[] = {{332.30f, 265.20f}, {214.49f, 215.28f}, {257.42f, 151.38f}};
inline constexpr P d1s5[] = {{332.30f, 279.17f},
                             {242.44f, 271.19f},
                             {186.54f, 372.02f},
                             {122.64f, 468.86f},
                             {274.39f, 386.00f}};

// Strokes 1 to 3 of design 2 are short open lines of three dots and end at step 3; strokes 4 to 6
// are closed loops of five dots and end at step 6.
inline constexpr P d2s1[] = {{487.04f, 406.96f}, {524.98f, 385.00f}, {428.14f, 305.13f}};
inline constexpr P d2s2[] = {{537.96f, 345.06f}, {567.91f, 311.12f}, {433.13f, 289.16f}};
inline constexpr P d2s3[] = {{411.17f, 293.15f}, {375.23f, 265.20f}, {358.25f, 209.29f}};
inline constexpr P d2s4[] = {{386.21f, 296.14f},
                             {445.11f, 391.99f},
                             {443.11f, 474.85f},
                             {356.26f, 484.83f},
                             {340.28f, 387.00f}};
inline constexpr P d2s5[] = {{362.25f, 289.16f},
                             {270.40f, 419.94f},
                             {169.56f, 480.84f},
                             {116.65f, 417.94f},
                             {210.50f, 338.08f}};
inline constexpr P d2s6[] = {{353.26f, 269.19f},
                             {254.42f, 256.21f},
                             {180.55f, 186.33f},
                             {227.47f, 126.42f},
                             {306.34f, 173.35f}};

// Design 3 is drawn in pairs of neighbouring lines. Strokes 1 and 2 follow the same curve, the
// second further out: it reaches x 544.95 where the first stops at 501.02. A dot moved in one line
// of a pair should be checked against the other.
inline constexpr P d3s1[] = {{423.15f, 402.97f}, {484.05f, 403.97f}, {501.02f, 339.07f},
                             {453.10f, 289.16f}, {410.17f, 252.22f}, {387.21f, 195.31f}};
inline constexpr P d3s2[] = {{406.18f, 419.94f}, {478.06f, 441.91f}, {544.95f, 374.02f},
                             {517.99f, 297.14f}, {454.10f, 259.21f}, {411.17f, 200.30f}};
inline constexpr P d3s3[] = {{259.42f, 368.03f}, {297.35f, 424.93f}, {356.26f, 436.91f},
                             {410.17f, 405.96f}, {414.16f, 315.11f}, {337.29f, 296.14f},
                             {325.31f, 338.08f}};
// The inner line of the pair with stroke 3: its highest dot is at y 394.98, against 436.91 for the
// outer one.
inline constexpr P d3s4[] = {{284.38f, 362.04f},
                             {325.31f, 394.98f},
                             {366.24f, 391.99f},
                             {377.22f, 333.08f},
                             {341.28f, 346.06f}};
inline constexpr P d3s5[] = {{286.37f, 359.04f},
                             {241.45f, 399.97f},
                             {183.54f, 379.01f},
                             {206.50f, 308.13f},
                             {280.38f, 240.24f}};
inline constexpr P d3s6[] = {{310.33f, 365.03f}, {257.42f, 439.91f}, {171.56f, 429.92f},
                             {138.62f, 345.06f}, {194.52f, 264.20f}, {272.40f, 191.32f}};
// Strokes 7 and 8 run side by side from upper left to lower right, and strokes 9 and 10 likewise
// from lower left to upper right. All four are open, with three dots each.
inline constexpr P d3s7[] = {{266.41f, 334.08f}, {323.31f, 253.22f}, {385.21f, 196.31f}};
inline constexpr P d3s8[] = {{280.38f, 343.07f}, {349.27f, 275.18f}, {406.18f, 207.29f}};
inline constexpr P d3s9[] = {{273.39f, 189.32f}, {271.40f, 232.25f}, {380.22f, 300.14f}};
inline constexpr P d3s10[] = {{292.36f, 188.32f}, {324.31f, 231.25f}, {385.21f, 277.18f}};

// Strokes 1 to 6 of design 4 form three pairs, a smaller loop followed by a larger one around the
// same place: stroke 1 rises to y 429.92 and stroke 2 to 480.84. Stroke 7 stands alone below them.
inline constexpr P d4s1[] = {{368.24f, 330.09f},
                             {369.24f, 387.99f},
                             {331.30f, 429.92f},
                             {315.32f, 384.00f},
                             {335.29f, 327.09f}};
inline constexpr P d4s2[] = {{369.24f, 330.09f}, {390.20f, 397.98f}, {357.26f, 447.90f},
                             {318.32f, 480.84f}, {290.37f, 428.93f}, {297.35f, 360.04f},
                             {336.29f, 327.09f}};
inline constexpr P d4s3[] = {{311.33f, 329.09f},
                             {271.40f, 343.07f},
                             {230.46f, 331.09f},
                             {257.42f, 307.13f},
                             {308.34f, 301.14f}};
inline constexpr P d4s4[] = {{321.31f, 328.09f}, {267.40f, 360.04f}, {200.51f, 341.07f},
                             {231.46f, 299.14f}, {267.40f, 282.17f}, {309.33f, 301.14f}};
inline constexpr P d4s5[] = {{384.21f, 332.09f}, {411.17f, 362.04f}, {453.10f, 372.02f},
                             {443.11f, 345.06f}, {430.14f, 328.09f}, {399.19f, 317.11f}};
// Begins at the same point as stroke 5, so the first dots of both strokes coincide; the two are
// told apart by strokePass, 0 for stroke 5 and 2 for this one.
inline constexpr P d4s6[] = {{384.21f, 332.09f}, {411.17f, 388.99f}, {486.04f, 396.98f},
                             {474.06f, 360.04f}, {446.11f, 322.10f}, {401.18f, 316.11f}};
inline constexpr P d4s7[] = {{365.24f, 247.23f}, {329.30f, 252.22f}, {332.30f, 295.15f},
                             {381.22f, 299.14f}, {394.20f, 250.22f}, {360.25f, 197.31f},
                             {344.28f, 152.38f}};

// Strokes 1 to 4 of design 5 are closed, strokes 5 to 11 open. The open ones end on their last dot
// and have no way back to dot 1.
inline constexpr P d5s1[] = {{452.10f, 439.91f}, {488.04f, 417.94f}, {486.04f, 372.02f},
                             {444.11f, 359.04f}, {404.18f, 376.01f}, {450.10f, 384.00f},
                             {436.13f, 413.95f}, {462.08f, 406.96f}};
inline constexpr P d5s2[] = {{385.21f, 481.84f}, {325.31f, 491.82f}, {298.35f, 462.87f},
                             {305.34f, 429.92f}, {336.29f, 398.98f}, {336.29f, 434.92f},
                             {324.31f, 452.89f}, {373.23f, 480.84f}};
inline constexpr P d5s3[] = {{374.23f, 401.97f}, {402.18f, 375.02f}, {374.23f, 337.08f},
                             {347.27f, 330.09f}, {330.30f, 365.03f}, {348.27f, 400.97f}};
// With ten dots and closed it ends at step 11, which is why design 5 has a resetLimit of 10 and
// not 9.
inline constexpr P d5s4[] = {{367.24f, 317.11f}, {351.27f, 291.15f}, {328.30f, 264.20f},
                             {308.34f, 216.28f}, {290.37f, 172.35f}, {290.37f, 218.27f},
                             {303.34f, 274.18f}, {323.31f, 306.13f}, {331.30f, 345.06f},
                             {338.29f, 313.12f}};
inline constexpr P d5s5[] = {{277.39f, 161.37f},
                             {240.45f, 136.41f},
                             {199.52f, 149.39f},
                             {194.52f, 182.33f},
                             {209.50f, 236.24f}};
inline constexpr P d5s6[] = {{327.31f, 386.00f}, {286.37f, 394.98f}, {254.42f, 440.91f}};
inline constexpr P d5s7[] = {{321.31f, 363.03f}, {273.39f, 365.03f}, {220.48f, 369.02f}};
inline constexpr P d5s8[] = {{321.31f, 338.08f}, {263.41f, 327.09f}, {230.46f, 292.15f}};
inline constexpr P d5s9[] = {{398.19f, 359.04f}, {439.12f, 333.08f}, {493.03f, 341.07f}};
inline constexpr P d5s10[] = {{390.20f, 333.08f}, {429.14f, 300.14f}, {457.09f, 269.19f}};
inline constexpr P d5s11[] = {{371.23f, 319.11f}, {398.19f, 282.17f}, {401.18f, 210.29f}};

// Strokes 1 to 4 of design 6 are five-pointed stars. Tips and inner corners take turns, beginning
// with a tip, so ten dots are needed; leaving one out would cut straight across the star.
inline constexpr P d6s1[] = {{310.33f, 483.84f}, {336.29f, 446.90f}, {375.23f, 454.88f},
                             {347.27f, 424.93f}, {373.23f, 391.99f}, {331.30f, 406.96f},
                             {305.34f, 368.03f}, {309.33f, 416.95f}, {268.40f, 424.93f},
                             {307.34f, 438.91f}};
inline constexpr P d6s2[] = {{368.24f, 376.01f}, {383.21f, 346.06f}, {421.15f, 349.06f},
                             {390.20f, 330.09f}, {406.18f, 297.14f}, {376.22f, 316.11f},
                             {354.26f, 297.14f}, {360.25f, 324.10f}, {329.30f, 340.07f},
                             {360.25f, 342.07f}};
inline constexpr P d6s3[] = {{313.33f, 296.14f}, {334.29f, 275.18f}, {364.24f, 285.16f},
                             {344.28f, 260.20f}, {365.24f, 240.24f}, {334.29f, 249.22f},
                             {319.32f, 225.26f}, {322.31f, 255.21f}, {292.36f, 257.21f},
                             {317.32f, 268.19f}};
inline constexpr P d6s4[] = {{371.23f, 237.24f}, {371.23f, 213.28f}, {392.20f, 209.29f},
                             {370.23f, 201.30f}, {374.23f, 177.34f}, {360.25f, 197.31f},
                             {336.29f, 184.33f}, {351.27f, 205.29f}, {333.30f, 222.27f},
                             {356.26f, 217.27f}};
// The odd one out in design 6: three dots and the closing step, so it ends at step 4 while the
// stars end at 11.
inline constexpr P d6s5[] = {{340.28f, 175.34f}, {336.29f, 149.39f}, {308.34f, 156.37f}};

// ---- Strokes ------------------------------------------------------------------------------

inline constexpr Stroke design1Strokes[] = {
    {.stage = 1, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d1s1},
    {.stage = 3, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d1s2},
    {.stage = 5, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d1s3},
    {.stage = 7, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d1s4},
    {.stage = 9, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d1s5}};
// The first table with two strokes at stage 9. Strokes 5 and 6 differ only by strokePass there, 0
// and 2.
inline constexpr Stroke design2Strokes[] = {
    {.stage = 1, .strokePass = 0, .closed = false, .refreshesHighlight = false, .dots = d2s1},
    {.stage = 3, .strokePass = 0, .closed = false, .refreshesHighlight = false, .dots = d2s2},
    {.stage = 5, .strokePass = 0, .closed = false, .refreshesHighlight = false, .dots = d2s3},
    {.stage = 7, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d2s4},
    {.stage = 9, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d2s5},
    {.stage = 9, .strokePass = 2, .closed = true, .refreshesHighlight = false, .dots = d2s6}};
// The last stroke has strokePass 10, and the design's completedRequiresStrokePass is 11, the value
// one past it. Adding or removing a stroke here means changing that field, barIncrement and
// design3Pieces as well.
inline constexpr Stroke design3Strokes[] = {
    {.stage = 1, .strokePass = 0, .closed = false, .refreshesHighlight = true, .dots = d3s1},
    {.stage = 3, .strokePass = 0, .closed = false, .refreshesHighlight = true, .dots = d3s2},
    {.stage = 5, .strokePass = 0, .closed = false, .refreshesHighlight = false, .dots = d3s3},
    {.stage = 7, .strokePass = 0, .closed = false, .refreshesHighlight = false, .dots = d3s4},
    {.stage = 9, .strokePass = 0, .closed = false, .refreshesHighlight = true, .dots = d3s5},
    {.stage = 9, .strokePass = 2, .closed = false, .refreshesHighlight = true, .dots = d3s6},
    {.stage = 9, .strokePass = 4, .closed = false, .refreshesHighlight = false, .dots = d3s7},
    {.stage = 9, .strokePass = 6, .closed = false, .refreshesHighlight = false, .dots = d3s8},
    {.stage = 9, .strokePass = 8, .closed = false, .refreshesHighlight = false, .dots = d3s9},
    {.stage = 9, .strokePass = 10, .closed = false, .refreshesHighlight = false, .dots = d3s10}};
// As in design 3, the completion value depends on the last row: strokePass 4 here, 5 in
// completedRequiresStrokePass.
inline constexpr Stroke design4Strokes[] = {
    {.stage = 1, .strokePass = 0, .closed = false, .refreshesHighlight = true, .dots = d4s1},
    {.stage = 3, .strokePass = 0, .closed = false, .refreshesHighlight = false, .dots = d4s2},
    {.stage = 5, .strokePass = 0, .closed = false, .refreshesHighlight = true, .dots = d4s3},
    {.stage = 7, .strokePass = 0, .closed = false, .refreshesHighlight = true, .dots = d4s4},
    {.stage = 9, .strokePass = 0, .closed = false, .refreshesHighlight = true, .dots = d4s5},
    {.stage = 9, .strokePass = 2, .closed = false, .refreshesHighlight = true, .dots = d4s6},
    {.stage = 9, .strokePass = 4, .closed = false, .refreshesHighlight = true, .dots = d4s7}};
// Seven strokes share stage 9, with strokePass running from 0 to 12. Completion does not depend on
// strokePass in this design, as its completedRequiresStrokePass is -1.
inline constexpr Stroke design5Strokes[] = {
    {.stage = 1, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d5s1},
    {.stage = 3, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d5s2},
    {.stage = 5, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d5s3},
    {.stage = 7, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d5s4},
    {.stage = 9, .strokePass = 0, .closed = false, .refreshesHighlight = false, .dots = d5s5},
    {.stage = 9, .strokePass = 2, .closed = false, .refreshesHighlight = false, .dots = d5s6},
    {.stage = 9, .strokePass = 4, .closed = false, .refreshesHighlight = false, .dots = d5s7},
    {.stage = 9, .strokePass = 6, .closed = false, .refreshesHighlight = false, .dots = d5s8},
    {.stage = 9, .strokePass = 8, .closed = false, .refreshesHighlight = false, .dots = d5s9},
    {.stage = 9, .strokePass = 10, .closed = false, .refreshesHighlight = false, .dots = d5s10},
    {.stage = 9, .strokePass = 12, .closed = false, .refreshesHighlight = false, .dots = d5s11}};
// One stroke to a stage, so strokePass stays 0 throughout and hasStrokePass is false.
inline constexpr Stroke design6Strokes[] = {
    {.stage = 1, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d6s1},
    {.stage = 3, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d6s2},
    {.stage = 5, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d6s3},
    {.stage = 7, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d6s4},
    {.stage = 9, .strokePass = 0, .closed = true, .refreshesHighlight = false, .dots = d6s5}};

// ---- Outline pieces and parts -----------------------------------------------------------

inline constexpr P design1Pieces[] = {{457.09f, 367.03f},
                                      {407.17f, 210.29f},
                                      {341.28f, 292.15f},
                                      {274.39f, 210.29f},
                                      {224.47f, 367.03f}};
inline constexpr P design2Pieces[] = {{479.06f, 362.04f}, {506.01f, 319.11f}, {385.21f, 254.21f},
                                      {394.20f, 392.99f}, {241.45f, 381.01f}, {271.40f, 199.30f}};
// The pieces come in close pairs like the strokes they belong to. The nearly equal positions are
// separate entries, not duplicates: removing one would shift each later piece to the wrong stroke.
inline constexpr P design3Pieces[] = {{461.08f, 316.11f}, {468.07f, 321.10f}, {342.28f, 364.03f},
                                      {334.29f, 364.03f}, {234.46f, 320.11f}, {224.47f, 317.11f},
                                      {334.29f, 267.19f}, {337.29f, 267.19f}, {332.30f, 239.24f},
                                      {331.30f, 237.24f}};
inline constexpr P design4Pieces[] = {{343.28f, 381.01f}, {342.28f, 399.97f}, {274.39f, 320.11f},
                                      {258.42f, 322.10f}, {421.15f, 347.06f}, {433.13f, 355.05f},
                                      {362.25f, 224.26f}};
inline constexpr P design5Pieces[] = {{442.12f, 397.98f}, {336.29f, 449.89f}, {365.24f, 369.02f},
                                      {325.31f, 256.21f}, {236.45f, 182.33f}, {290.37f, 411.95f},
                                      {272.40f, 364.03f}, {275.39f, 315.11f}, {447.11f, 345.06f},
                                      {420.15f, 302.14f}, {390.20f, 268.19f}};
// The first star spans x 268.40 to 375.23 and y 368.03 to 483.84, with its middle at about (321.8,
// 425.9); its piece is at (320.32, 425.93).
inline constexpr P design6Pieces[] = {{320.32f, 425.93f},
                                      {373.23f, 335.08f},
                                      {327.31f, 258.21f},
                                      {365.24f, 205.29f},
                                      {330.30f, 156.37f}};

// Parts lie on the right of the design area, between x 694 and 878 in all six designs, while the
// dots and outline pieces stay left of x 570. A value outside its range most likely belongs in
// another list.
inline constexpr P design1Parts[] = {{786.55f, 317.11f}, {730.64f, 247.23f}, {793.54f, 231.25f},
                                     {727.65f, 333.08f}, {765.58f, 258.21f}, {775.57f, 295.15f},
                                     {839.46f, 293.15f}};
inline constexpr P design2Parts[] = {
    {820.49f, 340.07f}, {745.62f, 334.08f}, {758.60f, 239.24f}, {816.50f, 267.19f}};
// The first two entries are the ones painted together through pairsFirstTwoParts, so they must
// stay at the front of the list.
inline constexpr P design3Parts[] = {{795.53f, 268.19f},
                                     {791.54f, 257.21f},
                                     {727.65f, 301.14f},
                                     {797.53f, 329.09f},
                                     {874.41f, 303.13f}};
inline constexpr P design4Parts[] = {{731.64f, 328.09f}, {850.44f, 282.17f}, {802.52f, 352.05f}};
inline constexpr P design5Parts[] = {{804.52f, 287.16f}, {825.49f, 318.11f}, {834.47f, 332.09f},
                                     {705.68f, 246.23f}, {694.70f, 223.26f}, {703.69f, 209.29f},
                                     {721.66f, 203.30f}, {741.62f, 211.28f}, {762.59f, 230.25f},
                                     {782.56f, 256.21f}, {765.58f, 302.14f}, {772.57f, 329.09f},
                                     {789.54f, 358.04f}, {829.48f, 256.21f}, {849.45f, 271.19f},
                                     {873.41f, 296.14f}, {824.49f, 373.02f}, {877.40f, 324.10f}};
inline constexpr P design6Parts[] = {{761.59f, 350.06f},
                                     {801.52f, 278.17f},
                                     {765.58f, 220.27f},
                                     {794.54f, 178.34f},
                                     {768.58f, 139.40f}};

// Swings around the full size, from 1.1 down to 0.9.
inline constexpr Pulse kLargePulse{0.5, 1.1f, 0.5, 0.9f};
inline constexpr Pulse kMediumPulse{0.5, 0.6f, 0.5, 0.5f};
// Both targets, 0.4 and 0.3, are above design 6's dotScale of 0.2.
inline constexpr Pulse kSmallPulse{0.3, 0.4f, 0.2, 0.3f};

}  // namespace design_data

// One row a design. The rows alone say how many there are: the book's pages, the screens' picture
// lists and the asset generator's designs follow kDesignCount (docs/assets.md, "A new design").
inline constexpr auto kDesigns = std::to_array<Design>({
    {.number = 1,
     .className = "Tatoo_Draw_Playarea_one",
     .layerTag = 700,
     .greenGuide = "Tatto_1_green_stroke.png",
     .completeOutline = "Tatto_1_Outline.png",
     .outlinePartPattern = "Tatto_1_Outline_Part_ (%d).png",
     .outlineSheet = "Tattoo_1_Outline_1.png",
     .outlineSheetRubbed = "Tattoo_1_Outline_2.png",
     .partPattern = "Tattoo_1_Part_ (%d).png",
     .dotScale = 1.0f,
     .outlinePartPositions = design_data::design1Pieces,
     .partPositions = design_data::design1Parts,
     .strokes = design_data::design1Strokes,
     .hasStrokePass = false,
     .lastHighlightIndex = 8,
     .resetLimit = 9,
     .pulse = design_data::kLargePulse,
     .barIncrement = 20.0f,
     .completedRequiresStrokePass = -1,
     .sheetsAt = {792.54f, 303.13f},
     .sheetsOffset = {0, -25},
     .outlineSheetAt = {796.53f, 323.10f},
     .outlineSheetOffset = {0, -25},
     .towelLeaves = 950,
     .legCloseUpX = 797.53f,
     .pairsFirstTwoParts = false},
    {.number = 2,
     .className = "Tatoo_Draw_Playarea_two",
     .layerTag = 1000,
     .greenGuide = "Tatto_2_green_stroke.png",
     .completeOutline = "Tatto_2_Black_Outline.png",
     .outlinePartPattern = "Tatto_2_Outline_Part_ (%d).png",
     .outlineSheet = "Tattoo_2_Outline_1.png",
     .outlineSheetRubbed = "Tattoo_2_Outline_2.png",
     .partPattern = "Tattoo_2_Part_ (%d).png",
     .dotScale = 1.0f,
     .outlinePartPositions = design_data::design2Pieces,
     .partPositions = design_data::design2Parts,
     .strokes = design_data::design2Strokes,
     .hasStrokePass = true,
     .lastHighlightIndex = 8,
     .resetLimit = 9,
     .pulse = design_data::kLargePulse,
     .barIncrement = 16.66f,
     .completedRequiresStrokePass = -1,
     .sheetsAt = {792.54f, 303.13f},
     .sheetsOffset = {0, 25},
     .outlineSheetAt = {796.53f, 323.10f},
     .outlineSheetOffset = {0, -25},
     .towelLeaves = 1200,
     .legCloseUpX = 797.53f,
     .pairsFirstTwoParts = false},
    {.number = 3,
     .className = "Tatoo_Draw_Playarea_three",
     .layerTag = 900,
     .greenGuide = "Tatto_3_green_stroke.png",
     .completeOutline = "Tatto_3_Black_Outline.png",
     .outlinePartPattern = "Tatto_3_Outline_Part_ (%d).png",
     .outlineSheet = "Tattoo_3_Outline_1.png",
     .outlineSheetRubbed = "Tattoo_3_Outline_2.png",
     .partPattern = "Tattoo_3_Part_(%d).png",
     .dotScale = 1.0f,
     .outlinePartPositions = design_data::design3Pieces,
     .partPositions = design_data::design3Parts,
     .strokes = design_data::design3Strokes,
     .hasStrokePass = true,
     .lastHighlightIndex = 8,
     .resetLimit = 9,
     .pulse = design_data::kLargePulse,
     .barIncrement = 10.0f,
     .completedRequiresStrokePass = 11,
     .sheetsAt = {792.54f, 303.13f},
     .sheetsOffset = {0, -25},
     .outlineSheetAt = {796.53f, 323.10f},
     .outlineSheetOffset = {0, -25},
     .towelLeaves = 1200,
     .legCloseUpX = 797.53f,
     .pairsFirstTwoParts = true},
    {.number = 4,
     .className = "Tatoo_Draw_Playarea_four",
     .layerTag = 600,
     .greenGuide = "Tatto_4_green_stroke.png",
     .completeOutline = "Tatto_4_Black_Outline.png",
     .outlinePartPattern = "Tatto_4_Outline_Part_ (%d).png",
     .outlineSheet = "Tattoo_4_Outline_1.png",
     .outlineSheetRubbed = "Tattoo_4_Outline_2.png",
     .partPattern = "Tattoo_4_Part_ (%d).png",
     .dotScale = 0.6f,
     .outlinePartPositions = design_data::design4Pieces,
     .partPositions = design_data::design4Parts,
     .strokes = design_data::design4Strokes,
     .hasStrokePass = true,
     .lastHighlightIndex = 8,
     .resetLimit = 9,
     .pulse = design_data::kMediumPulse,
     .barIncrement = 14.28f,
     .completedRequiresStrokePass = 5,
     .sheetsAt = {792.54f, 303.13f},
     .sheetsOffset = {0, 25},
     .outlineSheetAt = {796.53f, 323.10f},
     .outlineSheetOffset = {0, -25},
     .towelLeaves = 1200,
     .legCloseUpX = 797.53f,
     .pairsFirstTwoParts = false},
    {.number = 5,
     .className = "Tatoo_Draw_Playarea_five",
     .layerTag = 500,
     .greenGuide = "Tatto_5_green_stroke.png",
     .completeOutline = "Tatto_5_Black_Outline.png",
     .outlinePartPattern = "Tatto_5_Outline_Part_ (%d).png",
     .outlineSheet = "Tattoo_5_Outline_1.png",
     .outlineSheetRubbed = "Tattoo_5_Outline_2.png",
     .partPattern = "Tattoo_5_Part_ (%d).png",
     .dotScale = 0.6f,
     .outlinePartPositions = design_data::design5Pieces,
     .partPositions = design_data::design5Parts,
     .strokes = design_data::design5Strokes,
     .hasStrokePass = true,
     .lastHighlightIndex = 9,
     .resetLimit = 10,
     .pulse = design_data::kMediumPulse,
     .barIncrement = 9.09f,
     .completedRequiresStrokePass = -1,
     .sheetsAt = {792.54f, 303.13f},
     .sheetsOffset = {30, 30},
     .outlineSheetAt = {796.53f, 323.10f},
     .outlineSheetOffset = {0, -25},
     .towelLeaves = 1200,
     .legCloseUpX = 810.00f,
     .pairsFirstTwoParts = false},
    {.number = 6,
     .className = "Tatoo_Draw_Playarea_six",
     .layerTag = 800,
     .greenGuide = "Tatto_6_green_stroke.png",
     .completeOutline = "Tatto_6_Black_Outline.png",
     .outlinePartPattern = "Tatto_6_Outline_Part_ (%d).png",
     .outlineSheet = "Tattoo_6_Outline_1.png",
     .outlineSheetRubbed = "Tattoo_6_Outline_2.png",
     .partPattern = "Tattoo_6_Part_ (%d).png",
     .dotScale = 0.2f,
     .outlinePartPositions = design_data::design6Pieces,
     .partPositions = design_data::design6Parts,
     .strokes = design_data::design6Strokes,
     .hasStrokePass = false,
     .lastHighlightIndex = 9,
     .resetLimit = 10,
     .pulse = design_data::kSmallPulse,
     .barIncrement = 20.0f,
     .completedRequiresStrokePass = -1,
     .sheetsAt = {792.54f, 303.13f},
     .sheetsOffset = {0, -25},
     .outlineSheetAt = {776.57f, 261.20f},
     .outlineSheetOffset = {0, 0},
     .towelLeaves = 1200,
     .legCloseUpX = 797.53f,
     .pairsFirstTwoParts = false},
});

// A compile-time constant because it sizes arrays: the tattoo book makes one page for each row.
// The cast to int lets it be compared with int loop counters without mixing signs.
inline constexpr int kDesignCount = static_cast<int>(kDesigns.size());

// Numbered 1 to kDesignCount in order, as designRow and every picture name take them.
inline constexpr bool designsNumberedInOrder() {
  // A gap, a duplicate or a swapped pair is found at the first row that breaks the count: with the
  // numbers 1, 2, 4 the row at index 2 should be 3, and the check fails there.
  for (int i = 0; i < kDesignCount; ++i)
    if (kDesigns[static_cast<size_t>(i)].number != i + 1) return false;
  return true;
}
// Stops the build if a row is out of place. designRow goes by position alone, so without this a
// misplaced row would give one design the pictures and strokes of another.
static_assert(designsNumberedInOrder());

// One piece for each stroke, since both lists are read by the same index. The check is written out
// for each design, so a new design needs its own line here.
static_assert(std::size(design_data::design1Strokes) == std::size(design_data::design1Pieces));
static_assert(std::size(design_data::design2Strokes) == std::size(design_data::design2Pieces));
static_assert(std::size(design_data::design3Strokes) == std::size(design_data::design3Pieces));
static_assert(std::size(design_data::design4Strokes) == std::size(design_data::design4Pieces));
static_assert(std::size(design_data::design5Strokes) == std::size(design_data::design5Pieces));
static_assert(std::size(design_data::design6Strokes) == std::size(design_data::design6Pieces));
// These two part counts are fixed on purpose at build time: adding or removing a part of design 4
// or 5 stops the build until the number here is changed too.
static_assert(std::size(design_data::design5Parts) == 18 &&
              std::size(design_data::design4Parts) == 3);

// The play area has twelve dots: no stroke may have more.
inline constexpr int kDotCount = 12;

// Design 1 to kDesignCount.
inline const Design& designRow(int design) {
  // Design 1 gives index 0 and design 6 index 5. The range is the caller's duty: 0 would turn into
  // a huge unsigned index. The reference points into the constant table, so it stays valid for the
  // whole run and needs no copy.
  return kDesigns[static_cast<size_t>(design - 1)];
}
