package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Display;

/**
 * A display frame as terminal text, each character a square of 2 x 2 pixels, so that the 128
 * pixels of a line take 64 columns: quadrant block characters, or plain ASCII shapes.
 */
public final class FrameText {
    /** Characters by the lit pixels of a square: bit 0 top left, 1 top right, 2 bottom left, 3 bottom right. */
    private static final String QUADRANTS =
            " \u2598\u259d\u2580\u2596\u258c\u259e\u259b\u2597\u259a\u2590\u259c\u2584\u2599\u259f\u2588";
    private static final String ASCII = " `'\",[/F.\\]7_LJ#";

    private FrameText() {}

    public static String render(Display display, byte[] frame, boolean ascii) {
        String shapes = ascii ? ASCII : QUADRANTS;
        int width = display.getWidth();
        int height = display.getHeight();
        int columns = (width + 1) / 2;
        String horizontal = (ascii ? "-" : "\u2500").repeat(columns);
        StringBuilder text = new StringBuilder();
        text.append(ascii ? "+" : "\u250c").append(horizontal).append(ascii ? "+" : "\u2510").append('\n');
        for (int y = 0; y < height; y += 2) {
            text.append(ascii ? '|' : '\u2502');
            for (int x = 0; x < width; x += 2) {
                int square = lit(display, frame, x, y) | lit(display, frame, x + 1, y) << 1
                        | lit(display, frame, x, y + 1) << 2 | lit(display, frame, x + 1, y + 1) << 3;
                text.append(shapes.charAt(square));
            }
            text.append(ascii ? '|' : '\u2502').append('\n');
        }
        text.append(ascii ? "+" : "\u2514").append(horizontal).append(ascii ? "+" : "\u2518").append('\n');
        return text.toString();
    }

    private static int lit(Display display, byte[] frame, int x, int y) {
        return x < display.getWidth() && y < display.getHeight() && display.isPixelSet(frame, x, y) ? 1 : 0;
    }
}
