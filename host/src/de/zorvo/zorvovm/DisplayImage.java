package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.Display;

import java.awt.Color;
import java.awt.Graphics;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Path;

/**
 * The display as a picture: each pixel a square of {@code scale} x {@code scale} with a one-pixel
 * gap from scale 3 on, on a background that the backlight lights. The window paints through it and
 * the PNG images come from it, so both show the same pixels.
 */
public final class DisplayImage {
    /**
     * Background with the backlight on and off, and a dark pixel, as 0xRRGGBB: the pictures are
     * made without AWT's classes (their set-up costs every start of the console), only the window
     * paints with them.
     */
    static final int LIT = 0xA8C840;
    static final int UNLIT = 0x586050;
    static final int PIXEL = 0x102010;
    /** Scale of the PNG images unless asked otherwise. */
    public static final int DEFAULT_SCALE = 4;

    private DisplayImage() {}

    /** The background for a backlight duty of 0 to 100 percent, as 0xRRGGBB. */
    static int background(int backlightDuty) {
        double share = Math.max(0, Math.min(100, backlightDuty)) / 100.0;
        int rgb = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            int unlit = UNLIT >> shift & 0xFF;
            int lit = LIT >> shift & 0xFF;
            rgb |= (int) (unlit + (lit - unlit) * share) << shift;
        }
        return rgb;
    }

    /** Paints the frame at (0, 0). */
    static void paint(Graphics g, Display display, byte[] frame, int backlightDuty, int scale) {
        g.setColor(new Color(background(backlightDuty)));
        g.fillRect(0, 0, display.getWidth() * scale, display.getHeight() * scale);
        int square = scale >= 3 ? scale - 1 : scale;
        g.setColor(new Color(PIXEL));
        for (int y = 0; y < display.getHeight(); y++) {
            for (int x = 0; x < display.getWidth(); x++) {
                if (display.isPixelSet(frame, x, y)) {
                    g.fillRect(x * scale, y * scale, square, square);
                }
            }
        }
    }

    /** The frame as an image, the pixels of {@link #paint}. */
    public static BufferedImage render(Display display, byte[] frame, int backlightDuty, int scale) {
        int width = display.getWidth() * scale;
        BufferedImage image = new BufferedImage(width, display.getHeight() * scale, BufferedImage.TYPE_INT_RGB);
        image.setRGB(0, 0, width, image.getHeight(), pixels(display, frame, backlightDuty, scale), 0, width);
        return image;
    }

    /**
     * The pixels of {@link #paint} as 0xRRGGBB, row by row: a picture needs no graphics
     * environment (no display connection in the console).
     */
    static int[] pixels(Display display, byte[] frame, int backlightDuty, int scale) {
        if (scale < 1) {
            throw new IllegalArgumentException("The scale must be at least 1: " + scale);
        }
        int width = display.getWidth() * scale;
        int height = display.getHeight() * scale;
        int[] pixels = new int[width * height];
        java.util.Arrays.fill(pixels, background(backlightDuty));
        int square = scale >= 3 ? scale - 1 : scale;
        int dark = PIXEL;
        for (int y = 0; y < display.getHeight(); y++) {
            for (int x = 0; x < display.getWidth(); x++) {
                if (display.isPixelSet(frame, x, y)) {
                    for (int row = y * scale; row < y * scale + square; row++) {
                        java.util.Arrays.fill(pixels, row * width + x * scale, row * width + x * scale + square, dark);
                    }
                }
            }
        }
        return pixels;
    }

    /**
     * Loads and sets up what a picture needs (the encoder and the JDK's deflater) by making one. A
     * class whose set-up fails stays broken for the run, so this runs at the start, while the
     * process still has file descriptors to spare; a failure here is passed over (the picture then
     * tells its own).
     */
    static void prepare() {
        try {
            PngEncoder.encode(1, 1, new int[] {background(0)});
        } catch (RuntimeException | Error e) {
            if (e instanceof OutOfMemoryError) {
                throw (OutOfMemoryError) e;
            }
            // Told by the picture that needs it (a JDK file unread is an InternalError).
        }
    }

    /** The display's current frame and backlight as the bytes of a PNG image. */
    public static byte[] png(Display display, int scale) {
        return PngEncoder.encode(display.getWidth() * scale, display.getHeight() * scale,
                pixels(display, display.getFrame(), display.getBacklightDuty(), scale));
    }

    /**
     * Writes the display's current frame and backlight as a PNG image, whole ({@link DataFile}): a
     * reader finds the old picture or the new; a device or a pipe (/dev/stdout) is written into,
     * never replaced by a file.
     */
    public static void writePng(Display display, Path file, int scale) throws IOException {
        DataFile.replace(file, png(display, scale));
    }

    /** The controller's display as a PNG image (to be written to the file); a failure is the user's error. */
    static byte[] png(Controller controller, Path file) {
        Display display = controller.getComponent(Display.class);
        if (display == null) {
            throw new UserError(ExitStatus.FAILED, "this controller has no display to write to " + file);
        }
        try {
            return png(display, DEFAULT_SCALE);
        } catch (RuntimeException e) {
            // The picture's encoder failed: told as a line like any failure, never as a stack trace.
            throw new UserError(ExitStatus.FAILED, "cannot write " + file + ": the picture could not be made");
        }
    }

    /** Writes a PNG image to the file; a failure is the user's error, with its reason. */
    static void write(byte[] png, Path file) {
        write(png, file, null);
    }

    /**
     * Writes a PNG image to the file, {@code waits} (or null) run as long as a pipe or a device
     * there keeps the write waiting; a failure is the user's error, with its reason.
     */
    static void write(byte[] png, Path file, Runnable waits) {
        FileWatch.userFile(file, FileWatch.Kind.PICTURE);
        try {
            DataFile.replace(file, png, waits);
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot write " + file + ": " + UserFiles.cause(e, file, true));
        }
    }

    /** Writes the controller's display to the file; a failure is the user's error, with its reason. */
    static void writePng(Controller controller, Path file) {
        write(png(controller, file), file);
    }
}
