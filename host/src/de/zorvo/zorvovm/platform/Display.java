package de.zorvo.zorvovm.platform;

/**
 * The 128 x 64 monochrome display. The library owns the frame buffer array and writes its frame
 * into it before every {@link #invalidate}; this component keeps a copy of each frame handed over.
 * Frames of type 2 are pages of 8 rows: byte {@code page * width + x} holds the column x of rows
 * {@code 8 * page} to {@code 8 * page + 7}, bit 0 at the top; a set bit is a dark pixel.
 */
public class Display extends PlatformComponent {
    private final int type;
    private final int width;
    private final int height;
    private final byte[] frameBuffer;
    private byte[] frame;
    private long frameCount;
    private int backlightDuty = 100;

    public Display(int type, int width, int height, byte[] frameBuffer) {
        super(new int[] {type, width, height});
        this.type = type;
        this.width = width;
        this.height = height;
        this.frameBuffer = frameBuffer;
        this.frame = frameBuffer.clone();
    }

    /** The library has written a new frame into the frame buffer. */
    public void invalidate() {
        StartPhases.reached("frame");
        synchronized (this) {
            frame = frameBuffer.clone();
            frameCount++;
        }
        changed();
    }

    /** Backlight in percent (the library uses 0 and 100); on until the library says otherwise. */
    public void setBacklightDuty(int duty) {
        synchronized (this) {
            backlightDuty = Math.max(0, Math.min(100, duty));
        }
        changed();
    }

    /** A copy of the last frame handed over (blank before the first). */
    public synchronized byte[] getFrame() {
        return frame.clone();
    }

    /** Frames handed over so far. */
    public synchronized long getFrameCount() {
        return frameCount;
    }

    public synchronized int getBacklightDuty() {
        return backlightDuty;
    }

    public int getType() {
        return type;
    }

    public int getWidth() {
        return width;
    }

    public int getHeight() {
        return height;
    }

    /** Whether the pixel at (x, y) of a type-2 frame is dark. */
    public boolean isPixelSet(byte[] frame, int x, int y) {
        int index = (y / 8) * width + x;
        return x >= 0 && x < width && y >= 0 && y < height && index < frame.length
                && (frame[index] >> (y % 8) & 1) != 0;
    }

    /**
     * The frame as text, two pixel rows per line inside a frame of lines: with {@code unicode}
     * in half blocks, else in ASCII ({@code #} both rows dark, {@code "} the upper, {@code ,}
     * the lower).
     */
    public String toText(byte[] frame, boolean unicode) {
        String both = unicode ? "\u2588" : "#";
        String upper = unicode ? "\u2580" : "\"";
        String lower = unicode ? "\u2584" : ",";
        String horizontal = unicode ? "\u2500" : "-";
        String vertical = unicode ? "\u2502" : "|";
        StringBuilder text = new StringBuilder();
        text.append(unicode ? "\u250c" : "+").append(horizontal.repeat(width)).append(unicode ? "\u2510" : "+")
                .append('\n');
        for (int y = 0; y < height; y += 2) {
            text.append(vertical);
            for (int x = 0; x < width; x++) {
                boolean top = isPixelSet(frame, x, y);
                boolean bottom = isPixelSet(frame, x, y + 1);
                text.append(top && bottom ? both : top ? upper : bottom ? lower : " ");
            }
            text.append(vertical).append('\n');
        }
        text.append(unicode ? "\u2514" : "+").append(horizontal.repeat(width)).append(unicode ? "\u2518" : "+")
                .append('\n');
        return text.toString();
    }
}
