package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Uart;

import java.awt.GraphicsEnvironment;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;

/** Runs the controller in this host until the window is closed or the process is stopped (Ctrl-C). */
public final class Main {
    /** System property with the path of the controller library; set by the launcher. */
    public static final String LIBRARY_PROPERTY = "zorvovm.library";
    /** How long a stop waits for the save of what changed. */
    private static final long STOP_SAVE_MILLIS = 15_000;

    private Main() {}

    /** The command line, parsed. */
    static final class Options {
        boolean headless;
        HostSettings settings = HostSettings.defaults();
        /** Value and settings commands: run once the controller started, then the host ends. */
        final List<ValueCommands.Command> commands = new ArrayList<>();
    }

    public static void main(String[] args) throws InterruptedException {
        Options options = parse(args);
        HostSettings settings = options.settings;
        ValueNames names = null;
        if (!options.commands.isEmpty()) {
            names = ValueNames.load();
            String problem = ValueCommands.check(names, options.commands);
            if (problem != null) {
                fail(problem);
            }
        }
        Path data = settings.getDataDirectory();
        try {
            Files.createDirectories(data);
        } catch (IOException e) {
            System.err.println("Cannot use the data directory " + data + ": " + e.getMessage());
            System.exit(1);
        }
        String locked = DataDirectoryLock.acquire(data);
        if (locked != null) {
            System.err.println(locked);
            System.exit(1);
        }
        System.out.println("Data directory: " + data);
        System.out.println("  storage areas: " + settings.getStorageDirectory());
        System.out.println("  memory card:   " + settings.getCardDirectory());
        System.out.println("Article number: " + settings.getArticleNumber());

        String library = System.getProperty(LIBRARY_PROPERTY);
        try {
            if (library != null) {
                System.load(library);
            } else {
                System.loadLibrary("zorvovm");
            }
        } catch (UnsatisfiedLinkError e) {
            System.err.println("Cannot load the controller library: " + e.getMessage());
            System.exit(1);
        }

        Controller controller = new Controller(settings);
        AtomicBoolean running = new AtomicBoolean();
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            // A clean stop stores what changed and ends once the storage is quiet.
            if (running.get()) {
                try {
                    SaveMonitor.saveOnStop(controller, System.out, STOP_SAVE_MILLIS);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
            controller.close();
            System.out.println();
            System.out.println("Stopped.");
        }, "zvm-shutdown"));
        int result = controller.nativeRun();
        if (result != 0) {
            System.err.println("The controller did not start (status " + result + ").");
            System.exit(1);
        }
        running.set(true);
        if (names != null) {
            System.exit(new ValueCommands(controller, names, System.out).run(options.commands));
        }
        Uart uart = controller.getComponent(Uart.class);
        if (uart != null && settings.getUartPortBase() > 0) {
            for (int port = 0; port < uart.getPortCount(); port++) {
                int tcp = uart.getTcpPort(port);
                System.out.println("Serial port " + port + ": " + (tcp > 0 ? "127.0.0.1:" + tcp : "not listening"));
            }
        }

        boolean headless = options.headless;
        if (!headless) {
            String reason = GraphicsEnvironment.isHeadless() ? "no display ($DISPLAY is not set)" : null;
            if (reason == null) {
                try {
                    DisplayWindow.open(controller);
                } catch (Throwable e) {
                    reason = "no window (" + e + ")";
                }
            }
            if (reason != null) {
                System.out.println("Running headless: " + reason + ".");
                headless = true;
            }
        }
        if (headless) {
            new HeadlessConsole(controller, System.out).start();
        }
        System.out.println("The controller runs; Ctrl-C stops it.");
        // The kernel's threads are daemons: this thread keeps the host alive.
        new CountDownLatch(1).await();
    }

    static Options parse(String[] args) {
        Options options = new Options();
        for (int i = 0; i < args.length; i++) {
            String arg = args[i];
            switch (arg) {
                case "--help":
                case "-h":
                    usage();
                    System.exit(0);
                    break;
                case "--headless":
                    options.headless = true;
                    break;
                case "--data":
                    options.settings = options.settings.withDataDirectory(Paths.get(value(args, ++i, arg)));
                    break;
                case "--article":
                    options.settings = options.settings.withArticleNumber(number(value(args, ++i, arg), arg, 0));
                    break;
                case "--uart-port":
                    options.settings = options.settings.withUartPortBase(number(value(args, ++i, arg), arg, 1));
                    break;
                case "--get":
                case "--set":
                case "--export":
                case "--import":
                    ValueCommands.Kind kind = ValueCommands.Kind.valueOf(arg.substring(2).toUpperCase(Locale.ROOT));
                    options.commands.add(new ValueCommands.Command(kind, value(args, ++i, arg)));
                    break;
                default:
                    fail("Unknown option: " + arg);
            }
        }
        return options;
    }

    private static String value(String[] args, int index, String option) {
        if (index >= args.length) {
            fail("The option " + option + " needs a value.");
        }
        return args[index];
    }

    private static int number(String text, String option, int minimum) {
        try {
            int value = Integer.parseInt(text);
            if (value >= minimum) {
                return value;
            }
        } catch (NumberFormatException e) {
            // Reported below.
        }
        fail("The option " + option + " needs a number of at least " + minimum + ": " + text);
        return 0;
    }

    private static void fail(String message) {
        System.err.println(message);
        usage();
        System.exit(2);
    }

    private static void usage() {
        System.out.println("Usage: run.sh [options]");
        System.out.println("Runs the controller in a window that shows its display and takes its buttons");
        System.out.println("from the keyboard, until the window is closed or Ctrl-C.");
        System.out.println();
        System.out.println("  --headless        print each new display frame as text instead of opening a");
        System.out.println("                    window (also when no display is available); commands on");
        System.out.println("                    standard input press buttons and set inputs ('help')");
        System.out.println("  --data DIR        data directory: storage areas, memory card, clock offset");
        System.out.println("                    (default " + HostSettings.defaultDataDirectory() + ")");
        System.out.println("  --article NUMBER  the device's article number (default "
                + HostSettings.DEFAULT_ARTICLE_NUMBER + ")");
        System.out.println("  --uart-port PORT  serial port 0 on TCP port PORT of 127.0.0.1, port 1 on PORT+1");
        System.out.println("                    (default: no TCP ports)");
        System.out.println("  --get VALUE       print a value; VALUE is its name (Bedienercode) or id (71),");
        System.out.println("                    a raw or byte-block value whole or one 4-byte word of it");
        System.out.println("                    (Netzwerk_MacAdresse:7)");
        System.out.println("  --set VALUE=N     write a value raw (no change routines run), N decimal or");
        System.out.println("                    0x hexadecimal; byte blocks a word at a time (NAME:WORD=N)");
        System.out.println("  --export FILE     write the settings to FILE as 512-byte settings buffers");
        System.out.println("  --import FILE     load the settings from such a file over the defaults");
        System.out.println("                    With these the host starts the controller without window");
        System.out.println("                    or console, runs them in the order given, saves settings");
        System.out.println("                    that were set or imported, and ends.");
        System.out.println("  --help            this text");
        System.out.println();
        System.out.println("Window keys: arrows = left/right/up/down buttons, Enter = OK, Escape or");
        System.out.println("Backspace = back, F = function button; 1 to 7 press buttons 1 to 7.");
    }
}
