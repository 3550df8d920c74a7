package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.DisplayImage;
import de.zorvo.zorvovm.platform.Display;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;

import javax.imageio.ImageIO;

/**
 * The window's picture, the PNG image and the headless console's text show the same pixels as the
 * frame the library handed over (a golden frame of the C++ tests, given as the argument).
 */
public final class DisplayPixelsTest {
    private DisplayPixelsTest() {}

    static boolean[][] readFrame(Path file) throws IOException {
        List<String> lines = Files.readAllLines(file);
        boolean[][] dark = new boolean[64][128];
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 128; x++) {
                dark[y][x] = lines.get(y).charAt(x) == '#';
            }
        }
        return dark;
    }

    static byte[] pages(boolean[][] dark) {
        byte[] bytes = new byte[1024];
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 128; x++) {
                if (dark[y][x]) {
                    bytes[(y / 8) * 128 + x] |= (byte) (1 << (y % 8));
                }
            }
        }
        return bytes;
    }

    /** Dark where the square's top-left pixel has the pixel colour. */
    static int differences(BufferedImage image, int scale, boolean[][] dark, int background) {
        int wrong = 0;
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 128; x++) {
                int rgb = image.getRGB(x * scale, y * scale) & 0xFFFFFF;
                boolean shownDark = rgb != background;
                if (shownDark != dark[y][x]) {
                    wrong++;
                }
            }
        }
        return wrong;
    }

    static int textDifferences(String text, boolean[][] dark) {
        String[] lines = text.split("\n");
        int wrong = 0;
        for (int row = 0; row < 32; row++) {
            String line = lines[row + 1];
            for (int x = 0; x < 128; x++) {
                char c = line.charAt(x + 1);
                boolean top = c == '#' || c == '"';
                boolean bottom = c == '#' || c == ',';
                if (top != dark[2 * row][x] || bottom != dark[2 * row + 1][x]) {
                    wrong++;
                }
            }
        }
        return wrong;
    }

    public static void main(String[] args) throws IOException {
        boolean[][] dark = readFrame(Paths.get(args[0]));
        byte[] buffer = new byte[1024];
        Display display = new Display(2, 128, 64, buffer);
        System.arraycopy(pages(dark), 0, buffer, 0, buffer.length);
        display.invalidate();
        byte[] frame = display.getFrame();

        int lit = 0;
        for (int scale : new int[] {1, 4, 6}) {
            BufferedImage image = DisplayImage.render(display, frame, 100, scale);
            Check.equal(128 * scale, image.getWidth(), "width at scale " + scale);
            lit = image.getRGB(image.getWidth() - 1, image.getHeight() - 1) & 0xFFFFFF;
            Check.equal(0, differences(image, scale, dark, lit), "the picture's pixels at scale " + scale);
        }
        Check.equal(0, textDifferences(display.toText(frame, false), dark), "the console's text pixels");

        Path png = Files.createTempFile("display", ".png");
        try {
            display.setBacklightDuty(0);
            DisplayImage.writePng(display, png, 4);
            BufferedImage read = ImageIO.read(png.toFile());
            Check.that(read != null && read.getWidth() == 512 && read.getHeight() == 256, "a 512 x 256 PNG image");
            int unlit = read.getRGB(511, 255) & 0xFFFFFF;
            Check.that(unlit != lit, "the backlight shows in the image");
            Check.equal(0, differences(read, 4, dark, unlit), "the PNG image's pixels");
        } finally {
            Files.deleteIfExists(png);
        }
        Check.finish();
    }
}
