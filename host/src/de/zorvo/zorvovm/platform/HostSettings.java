package de.zorvo.zorvovm.platform;

import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The host's settings: where its data lives (the storage areas, the memory card and the clock's
 * offset), the device's article number and the TCP ports of the serial ports.
 */
public final class HostSettings {
    /** The article number of the plain product. */
    public static final int DEFAULT_ARTICLE_NUMBER = 10386247;
    /** System property with the data directory. */
    public static final String DATA_PROPERTY = "zorvovm.data";
    /** System property with the data directory used when none is given (set by the launcher). */
    public static final String DEFAULT_DATA_PROPERTY = "zorvovm.data.default";

    private final Path dataDirectory;
    private final int articleNumber;
    private final int uartPortBase;

    public HostSettings(Path dataDirectory, int articleNumber, int uartPortBase) {
        this.dataDirectory = dataDirectory.toAbsolutePath().normalize();
        this.articleNumber = articleNumber;
        this.uartPortBase = uartPortBase;
    }

    /**
     * The data directory of the system property {@value #DATA_PROPERTY}, else of
     * {@value #DEFAULT_DATA_PROPERTY}, else {@code $XDG_DATA_HOME/zorvovm} (by default
     * {@code ~/.local/share/zorvovm}); the plain product's article number; no TCP ports.
     */
    public static HostSettings defaults() {
        return new HostSettings(defaultDataDirectory(), DEFAULT_ARTICLE_NUMBER, 0);
    }

    public static Path defaultDataDirectory() {
        String data = System.getProperty(DATA_PROPERTY);
        if (data == null || data.isEmpty()) {
            data = System.getProperty(DEFAULT_DATA_PROPERTY);
        }
        if (data != null && !data.isEmpty()) {
            return Paths.get(data);
        }
        String xdg = System.getenv("XDG_DATA_HOME");
        Path base = xdg != null && !xdg.isEmpty() ? Paths.get(xdg)
                : Paths.get(System.getProperty("user.home"), ".local", "share");
        return base.resolve("zorvovm");
    }

    public HostSettings withDataDirectory(Path directory) {
        return new HostSettings(directory, articleNumber, uartPortBase);
    }

    public HostSettings withArticleNumber(int number) {
        return new HostSettings(dataDirectory, number, uartPortBase);
    }

    public HostSettings withUartPortBase(int port) {
        return new HostSettings(dataDirectory, articleNumber, port);
    }

    public Path getDataDirectory() {
        return dataDirectory;
    }

    /** The two storage areas, one file each. */
    public Path getStorageDirectory() {
        return dataDirectory.resolve("storage");
    }

    /** The memory card's root directory. */
    public Path getCardDirectory() {
        return dataDirectory.resolve("card");
    }

    /** The clock's offset to the system clock, in seconds. */
    public Path getClockFile() {
        return dataDirectory.resolve("clock-offset");
    }

    /** The inputs a person set, kept between runs. */
    public Path getInputsFile() {
        return dataDirectory.resolve("inputs");
    }

    public int getArticleNumber() {
        return articleNumber;
    }

    /** TCP port of serial port 0 on the loopback address (port n at base + n); 0 for none. */
    public int getUartPortBase() {
        return uartPortBase;
    }
}
