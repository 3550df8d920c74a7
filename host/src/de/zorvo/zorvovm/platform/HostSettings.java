package de.zorvo.zorvovm.platform;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Collections;
import java.util.Map;
import java.util.TreeMap;

/**
 * The host's settings: where its data lives (the storage areas, the memory card, the clock's
 * offset and the article kept), the device's article number and the TCP ports of the serial ports.
 */
public final class HostSettings {
    /** The article number of the plain product. */
    public static final int DEFAULT_ARTICLE_NUMBER = 10386247;
    /** System property with the data directory. */
    public static final String DATA_PROPERTY = "zorvovm.data";
    /** System property with the data directory used when none is given (set by the launcher). */
    public static final String DEFAULT_DATA_PROPERTY = "zorvovm.data.default";

    /** The highest serial port number (the library keeps a table of ten ports). */
    public static final int MAX_UART = 9;
    /** The serial ports of the device bus: 0 and 1. */
    public static final int BUS_PORTS = 2;

    private final Path dataDirectory;
    private final int articleNumber;
    private final int uartPortBase;
    private final Map<Integer, Integer> uartTcpPorts;
    private final boolean writesHeld;

    public HostSettings(Path dataDirectory, int articleNumber, int uartPortBase) {
        this(dataDirectory, articleNumber, uartPortBase, Map.of(), false);
    }

    private HostSettings(Path dataDirectory, int articleNumber, int uartPortBase, Map<Integer, Integer> uartTcpPorts,
            boolean writesHeld) {
        this.dataDirectory = Way.absolute(dataDirectory);
        this.articleNumber = articleNumber;
        this.uartPortBase = uartPortBase;
        this.uartTcpPorts = Collections.unmodifiableMap(new TreeMap<>(uartTcpPorts));
        this.writesHeld = writesHeld;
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
        return new HostSettings(directory, articleNumber, uartPortBase, uartTcpPorts, writesHeld);
    }

    public HostSettings withArticleNumber(int number) {
        return new HostSettings(dataDirectory, number, uartPortBase, uartTcpPorts, writesHeld);
    }

    public HostSettings withUartPortBase(int port) {
        return new HostSettings(dataDirectory, articleNumber, port, uartTcpPorts, writesHeld);
    }

    /**
     * Serial port {@code uart} on TCP port {@code tcp} of the loopback address; 0 lets the system
     * choose a free port. Overrides the base for that serial port.
     */
    public HostSettings withUartTcpPort(int uart, int tcp) {
        if (uart < 0 || uart > MAX_UART || tcp < 0 || tcp > 65535) {
            throw new IllegalArgumentException("serial port " + uart + " on TCP port " + tcp);
        }
        Map<Integer, Integer> ports = new TreeMap<>(uartTcpPorts);
        ports.put(uart, tcp);
        return new HostSettings(dataDirectory, articleNumber, uartPortBase, ports, writesHeld);
    }

    /**
     * The storage areas take the controller's writes in memory until the command line is known to
     * go through ({@link HeldChanges}): a line that changes settings leaves its data directory as it
     * was when it is refused.
     */
    public HostSettings withWritesHeld(boolean held) {
        return new HostSettings(dataDirectory, articleNumber, uartPortBase, uartTcpPorts, held);
    }

    /** Whether the storage holds its writes until the command line goes through. */
    public boolean areWritesHeld() {
        return writesHeld;
    }

    public Path getDataDirectory() {
        return dataDirectory;
    }

    /** The two storage areas, one file each. */
    public Path getStorageDirectory() {
        return dataDirectory.resolve("storage");
    }

    /** The names of the storage areas' files in the storage directory, as a glob. */
    public static final String AREA_FILES = "area-*.bin";

    /** The file that holds a storage area in the storage directory (one of {@link #AREA_FILES}). */
    public static Path areaFile(Path storageDirectory, int area) {
        return storageDirectory.resolve("area-" + area + ".bin");
    }

    /** The memory card's root directory. */
    public Path getCardDirectory() {
        return dataDirectory.resolve("card");
    }

    /** The clock's offset to the system clock, in seconds. */
    public Path getClockFile() {
        return dataDirectory.resolve("clock-offset");
    }

    /** The article number the data directory's settings were made for, kept with them. */
    public Path getArticleFile() {
        return dataDirectory.resolve("article");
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

    /** The serial ports given a TCP port of their own, and those ports (0: any free one). */
    public Map<Integer, Integer> getUartTcpPorts() {
        return uartTcpPorts;
    }

    /**
     * The TCP port on which serial port {@code uart} listens: its own, else base + uart when a
     * base is set; 0 for any free port; -1 when it does not listen.
     */
    public int getUartTcpPort(int uart) {
        Integer own = uartTcpPorts.get(uart);
        if (own != null) {
            return own;
        }
        return uartPortBase > 0 ? uartPortBase + uart : -1;
    }
}
