/*
 * Cuts artwork into separately glowing letters and draws them scaled to the component. The
 * constructor flattens the drawable into outlines, measures artBounds, then splits the outlines
 * into sub-paths and regroups these as letters, with the emblem's centre kept in body. Paths and
 * hit areas stay in artwork coordinates; getFitTransform links them to the screen for both
 * painting and hit testing. Pointer moves set each letter's fade, which repaints the logo as it
 * glides.
 */
#include "kit/Logo.h"

#include "kit/KeyboardAccess.h"

#include <VantelAssets.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vantel
{
namespace
{
// Walks the drawable tree depth first, joining each composite's transform to its parent's, so the
// outlines land in one shared coordinate space.
void collectOutlines (const juce::Drawable& drawable, const juce::AffineTransform& transform, juce::Array<juce::Path>& outlines)
{
    if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (&drawable))
    {
        const auto combined = composite->getTransform().followedBy (transform);

        for (auto* child : composite->getChildren())
            if (auto* childDrawable = dynamic_cast<const juce::Drawable*> (child))
                collectOutlines (*childDrawable, combined, outlines);

        return;
    }

    auto outline = drawable.getOutlineAsPath();
    outline.applyTransform (transform);

    // An outline is kept as soon as one element other than a move-to turns up; one made of bare
    // move-tos is dropped, so it can't upset the count of outlines.
    for (juce::Path::Iterator it (outline); it.next();)
    {
        if (it.elementType != juce::Path::Iterator::startNewSubPath)
        {
            outlines.add (outline);
            return;
        }
    }
}

juce::Array<juce::Path> splitSubPaths (const juce::Path& source)
{
    juce::Array<juce::Path> result;
    juce::Path* current = nullptr;

    // Elements before any move-to start a path at their own first point.
    const auto currentPath = [&] (float x, float y) -> juce::Path&
    {
        if (current == nullptr)
        {
            result.add ({});
            // Adding to the array can move its storage, so the pointer is taken again after each
            // add.
            current = &result.getReference (result.size() - 1);
            current->setUsingNonZeroWinding (source.isUsingNonZeroWinding());
            current->startNewSubPath (x, y);
        }

        return *current;
    };

    for (juce::Path::Iterator it (source); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                // Clearing the pointer makes currentPath begin a new path, even if the previous
                // sub-path was never closed.
                current = nullptr;
                currentPath (it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo:
                currentPath (it.x1, it.y1).lineTo (it.x1, it.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                currentPath (it.x1, it.y1).quadraticTo (it.x1, it.y1, it.x2, it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                currentPath (it.x1, it.y1).cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
                break;
            case juce::Path::Iterator::closePath:
                if (current != nullptr)
                    current->closeSubPath();
                break;
        }
    }

    return result;
}

// Zero for a square, growing with elongation either way: 200 by 100 and 100 by 200 both give about
// 0.69. The floor on the height avoids a division by zero.
float squareness (const juce::Path& path)
{
    const auto bounds = path.getBounds();
    return std::abs (std::log (bounds.getWidth() / juce::jmax (bounds.getHeight(), 0.000001f)));
}

// Spans 0 to 10 and 6 to 14 overlap by 4; spans that don't meet give 0, not a negative number.
float horizontalOverlap (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    return juce::jmax (juce::jmin (a.getRight(), b.getRight()) - juce::jmax (a.getX(), b.getX()), 0.0f);
}
} // namespace

Logo::Logo (juce::Colour ink) : Logo (ink, VantelAssets::logo_svg, (size_t) VantelAssets::logo_svgSize) {}

Logo::Logo (juce::Colour ink, const void* artworkData, size_t artworkSize) : colour (ink)
{
    const auto drawable = juce::Drawable::createFromImageData (artworkData, artworkSize);

    // Data that can't be decoded leaves no letters and empty bounds, so paint has nothing to fill.
    if (drawable == nullptr)
        return;

    juce::Array<juce::Path> outlines;
    collectOutlines (*drawable, {}, outlines);

    // The bounds must be complete before any letter is added, since addLetter sizes its hit area
    // from their height.
    for (const auto& outline : outlines)
        artBounds = artBounds.getUnion (outline.getBounds());

    if (outlines.size() != 2)
    {
        // Unknown artwork glows as a whole.
        juce::Path merged;
        for (const auto& outline : outlines)
            merged.addPath (outline);

        addLetter (std::move (merged));
        return;
    }

    // The squarer outline is the emblem; on a tie the second one.
    const auto emblemIndex = squareness (outlines[0]) < squareness (outlines[1]) ? 0 : 1;
    const auto& emblem = outlines.getReference (emblemIndex);
    const auto& wordmark = outlines.getReference (1 - emblemIndex);

    addEmblemLetters (emblem);
    addWordmarkLetters (wordmark);
}

// The emblem's centre stays put; its outer parts glow as four quarters.
void Logo::addEmblemLetters (const juce::Path& emblem)
{
    const auto emblemBounds = emblem.getBounds();
    const auto centre = emblemBounds.getCentre();
    std::array<juce::Path, 4> quarters; // top-left, top-right, bottom-left, bottom-right

    for (auto& part : splitSubPaths (emblem))
    {
        const auto c = part.getBounds().getCentre();

        // In an emblem 100 wide, parts centred less than 6 units from the middle go to body and
        // don't glow.
        if (c.getDistanceFrom (centre) < 0.06f * emblemBounds.getWidth())
        {
            body.addPath (part);
            continue;
        }

        // y grows downwards, so a part to the right and below gets 1 + 2 = 3, the bottom-right
        // quarter. A centre exactly on an axis counts as left or top.
        const auto index = (c.x > centre.x ? 1 : 0) + (c.y > centre.y ? 2 : 0);
        quarters[(size_t) index].addPath (part);
    }

    for (auto& quarter : quarters)
    {
        if (quarter.isEmpty())
            continue;

        // addPath brings over the elements but not the fill rule, so it is set again here; with
        // the wrong rule, holes could fill in.
        quarter.setUsingNonZeroWinding (emblem.isUsingNonZeroWinding());
        addLetter (std::move (quarter));
    }
}

// Wordmark glyphs, left to right; counters and dots join the glyph they overlap.
void Logo::addWordmarkLetters (const juce::Path& wordmark)
{
    auto parts = splitSubPaths (wordmark);
    // The grouping below compares a part with the last group alone, which works because parts
    // arrive ordered by left edge.
    std::stable_sort (parts.begin(), parts.end(), [] (const juce::Path& a, const juce::Path& b)
                      { return a.getBounds().getX() < b.getBounds().getX(); });

    std::vector<std::pair<juce::Path, juce::Rectangle<float>>> groups;

    for (auto& part : parts)
    {
        const auto bounds = part.getBounds();

        if (! groups.empty())
        {
            auto& [groupPath, groupBounds] = groups.back();
            const auto smallerWidth = juce::jmin (groupBounds.getWidth(), bounds.getWidth());

            // A dot 4 wide above a stem 4 wide overlaps by 4, more than 1.2, and joins it.
            // Neighbours 10 and 8 wide that overlap by 2 stay apart, as 2 is below 2.4.
            if (horizontalOverlap (groupBounds, bounds) > 0.3f * smallerWidth)
            {
                groupPath.addPath (part);
                // The bounds grow with each part, so the next one is tested against the whole
                // glyph so far.
                groupBounds = groupBounds.getUnion (bounds);
                continue;
            }
        }

        groups.emplace_back (part, bounds);
    }

    for (auto& group : groups)
    {
        group.first.setUsingNonZeroWinding (wordmark.isUsingNonZeroWinding());
        addLetter (std::move (group.first));
    }
}

Logo::~Logo() = default;

void Logo::addLetter (juce::Path path)
{
    auto letter = std::make_unique<Letter>();
    // Must come before the move on the next line, which gives the path away.
    letter->hitBounds = path.getBounds().expanded (0.02f * artBounds.getHeight());
    letter->path = std::move (path);
    letter->fade.onChange = [this] { repaint(); };
    letters.push_back (std::move (letter));
}

void Logo::setPlacement (juce::RectanglePlacement newPlacement)
{
    placement = newPlacement;
    repaint();
}

juce::AffineTransform Logo::getFitTransform() const
{
    // Empty artwork has no scale to fit, so the identity is used instead.
    if (artBounds.getWidth() <= 0.0f || artBounds.getHeight() <= 0.0f)
        return {};

    return placement.getTransformToFit (artBounds, getLocalBounds().toFloat());
}

void Logo::mouseMove (const juce::MouseEvent& e)
{
    // Brings the pointer back into artwork coordinates, where the hit areas are, so they match
    // what paint draws at any size.
    const auto point = e.position.transformedBy (getFitTransform().inverted());

    Letter* picked = nullptr;
    auto bestDistance = 0.0f;

    for (auto& letter : letters)
    {
        if (! letter->hitBounds.contains (point))
            continue;

        const auto distance = letter->hitBounds.getCentre().getDistanceFrom (point);

        // Grown hit areas can overlap, so the nearest centre wins; on equal distances the earlier
        // letter keeps the pick.
        if (picked == nullptr || distance < bestDistance)
        {
            picked = letter.get();
            bestDistance = distance;
        }
    }

    // At most one letter ends up hovered. Those whose state doesn't change ignore the call, so
    // moving within a letter keeps its colour.
    for (auto& letter : letters)
        letter->fade.setHovered (letter.get() == picked);
}

void Logo::mouseExit (const juce::MouseEvent&)
{
    for (auto& letter : letters)
        letter->fade.setHovered (false);
}

void Logo::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

bool Logo::keyPressed (const juce::KeyPress& key)
{
    if (! isPress (key) || ! onDoubleClick)
        return false;
    onDoubleClick();
    return true;
}

// A logo that acts is a button; one that only shows is an image.
std::unique_ptr<juce::AccessibilityHandler> Logo::createAccessibilityHandler()
{
    // The role is fixed when the handler is built, while the callback is looked up again at each
    // press.
    return pressableAccessibility (*this, onDoubleClick ? juce::AccessibilityRole::button : juce::AccessibilityRole::image, [this] {
        if (onDoubleClick)
            onDoubleClick();
    });
}

void Logo::paint (juce::Graphics& g)
{
    const auto transform = getFitTransform();

    g.setColour (colour);
    g.fillPath (body, transform);

    for (auto& letter : letters)
    {
        // At amount 0 this is the plain ink, at 1 the letter's full accent.
        g.setColour (colour.interpolatedWith (letter->fade.colour, letter->fade.amount));
        g.fillPath (letter->path, transform);
    }
}
} // namespace vantel
