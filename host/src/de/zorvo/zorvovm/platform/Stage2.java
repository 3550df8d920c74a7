package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.Path;

/**
 * The device's identity: its article number, a setting of the host. A data directory is one
 * device: it keeps the article its settings were made for ({@link HostSettings#getArticleFile}),
 * a decimal number on a line, written whole.
 */
public class Stage2 extends PlatformComponent {
    /** The most an article file holds: a number and its line end, with room to spare. */
    private static final int ARTICLE_FILE_LIMIT = 64;

    public Stage2() {
        super();
    }

    /** The article number the controller derives its edition from. */
    public int Stage2_GetMagicNumber() {
        return settings().getArticleNumber();
    }

    /**
     * The article number kept in {@code file} (a regular file); throws IllegalArgumentException,
     * in words, when it holds none.
     */
    public static int readArticle(Path file) {
        DataFile.Small kept = DataFile.readSmall(file, ARTICLE_FILE_LIMIT, "an article file");
        if (kept.problem != null) {
            throw new IllegalArgumentException(kept.problem);
        }
        String text = kept.text != null ? kept.text.trim() : "";
        if (digits(text) && text.length() <= 10) {
            long number = Long.parseLong(text);
            if (number >= 1 && number <= Integer.MAX_VALUE) {
                return (int) number;
            }
        }
        throw new IllegalArgumentException("does not hold an article number (1 to " + Integer.MAX_VALUE + ")");
    }

    /** One or more ASCII digits and nothing else (a pattern costs a start more than this). */
    private static boolean digits(String text) {
        for (int i = 0; i < text.length(); i++) {
            if (text.charAt(i) < '0' || text.charAt(i) > '9') {
                return false;
            }
        }
        return !text.isEmpty();
    }

    /** Keeps the article number in {@code file}, written whole. */
    public static void keepArticle(Path file, int article) throws IOException {
        DataFile.replace(file, article + "\n");
    }
}
