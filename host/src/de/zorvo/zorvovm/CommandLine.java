package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.HostSettings;

import java.io.PrintStream;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The host's command line: its options, each parsed and checked as far as the words alone tell,
 * and the usage text that --help prints.
 */
final class CommandLine {
    private CommandLine() {}

    /** The highest first TCP port of the serial ports: port 1 listens on the next one. */
    private static final int MAX_UART_PORT = 65534;
    /** The highest TCP port. */
    private static final int MAX_TCP_PORT = 65535;

    /** The command line, parsed. */
    static final class Options {
        boolean headless;
        boolean ascii;
        boolean partial;
        boolean help;
        /** The option whose help was asked for (--set --help), or null for the whole help. */
        String helpOf;
        HostSettings settings = HostSettings.defaults();
        /** --article was given (else the data directory's kept article, or the default). */
        boolean articleGiven;
        /** Value and settings commands: run once the controller started, then the host ends. */
        final List<ValueCommand> commands = new ArrayList<>();
        /** Where the display goes as a PNG image when the host ends, or null. */
        Path png;
        /** --png's file and --data's directory as typed (null where not given): a refusal quotes them so. */
        String pngGiven;
        String dataGiven;
        /** The operator codes handed to the controller, or null for its built-in defaults. */
        byte[] operatorCodes;
        /** The headless console prints the display's frames (--no-frames: it does not). */
        boolean frames = true;
        /** Configuration blobs from the user's files, by blob id. */
        final Map<Integer, ConfigurationFiles.Blob> configuration = new LinkedHashMap<>();
        /** How many times faster than the PC's the controller's time runs; 0 holds it. */
        int speed = 1;
        /** Inputs set at the start, NAME=VALUE each. */
        final List<String> inputs = new ArrayList<>();
        /** The serial port of the remote procedure server, or -1 when it stays closed. */
        int rpcPort = -1;
        /** What a peer of the remote procedure server may change (RemoteAccess). */
        int rpcAllowed = RemoteAccess.DEFAULT;
    }

    /** The longest --storage-limit: ten minutes. */
    static final int MAX_STORAGE_LIMIT = 600;

    /** The highest --speed: beyond it no machine keeps up (see the README). */
    static final int MAX_SPEED = 100_000;

    /** The configuration blob of the operator codes. */
    static final int OPERATOR_CODES_BLOB = 0x3B6C9D21;

    /**
     * Seven operator codes (level 1; level 2 three; level 3 two; level 4), each 1 to 9999 and
     * each once, as the controller's blob: signed 16-bit little-endian codes in that order.
     */
    static byte[] operatorCodes(String text) {
        String[] parts = text.split(",", -1);
        if (parts.length != 7) {
            throw new UserError(ExitStatus.USAGE, "needs seven codes separated by commas");
        }
        byte[] blob = new byte[14];
        java.util.Set<Integer> seen = new java.util.HashSet<>();
        for (int i = 0; i < 7; i++) {
            int code = number(parts[i].trim(), 1, 9999);
            if (!seen.add(code)) {
                throw new UserError(ExitStatus.USAGE, "code " + code + " is given twice");
            }
            blob[2 * i] = (byte) code;
            blob[2 * i + 1] = (byte) (code >> 8);
        }
        return blob;
    }

    /** Keeps a configuration blob for the controller; each blob once. */
    private static void configure(Options options, ConfigurationFiles.Blob blob) {
        if (options.configuration.putIfAbsent(blob.id, blob) != null) {
            throw new UserError(ExitStatus.USAGE, "that configuration is given twice");
        }
    }

    static final class Option {
        final String argument;
        /** What the argument is, in words, for the option given without it. */
        final String needs;
        final boolean optionalArgument;
        /** Its name in the table ("-h" is "--help"). */
        String name;
        /**
         * What it sets acts only on a host that runs on, with its window or console: the value
         * options end before it would.
         */
        boolean runsOn;
        /** A value command's kind, or null: it takes one argument, and a second word is told as such. */
        ValueCommand.Kind command;

        Option(String argument, String needs, boolean optionalArgument) {
            this.argument = argument;
            this.needs = needs;
            this.optionalArgument = optionalArgument;
        }

        Option() {
            this(null, null, false);
        }

        Option runsOn() {
            runsOn = true;
            return this;
        }
    }

    /** The options whose argument names a file (or a directory). */
    private static final java.util.Set<String> FILE_OPTIONS = java.util.Set.of("--data", "--png", "--config",
            "--config-blob", ValueCommand.Kind.EXPORT.option, ValueCommand.Kind.IMPORT.option);

    /** The options by name: one entry each, in the order --help lists them. */
    static final Map<String, Option> OPTIONS = new LinkedHashMap<>();

    static {
        add("--headless", new Option());
        add("--ascii", new Option());
        add("--no-frames", new Option());
        add("--data", new Option("DIR", "a directory", false));
        add("--article", new Option("NUMBER", "an article number", false));
        add("--uart-port", new Option("PORT", "a TCP port number", false).runsOn());
        add("--uart", new Option("N=PORT", "a serial port and its TCP port, as in --uart 0=4000", false).runsOn());
        add("--rpc", new Option("N", null, true).runsOn());
        add("--rpc-allow", new Option("LIST", "a list of method groups, as in --rpc-allow values,reset", false).runsOn());
        add("--png", new Option("FILE", "a file name", false).runsOn());
        add("--speed", new Option("N", "a number", false).runsOn());
        add("--input", new Option("NAME=VALUE", "an input and its value, as in --input S1=45C", false));
        add("--operator-codes", new Option("CODES", "seven operator codes separated by commas", false));
        add("--config", new Option("FILE", "a configuration file (a chain of records)", false));
        add("--config-blob", new Option("NAME=FILE", "a blob's name and its file, as in --config-blob customization-id=id.bin", false));
        for (ValueCommand.Kind kind : ValueCommand.Kind.values()) {
            Option option = new Option(kind.argument, kind.needs, kind == ValueCommand.Kind.LIST);
            option.command = kind;
            add(kind.option, option);
        }
        add("--storage-limit", new Option("SECONDS", "a number of seconds", false));
        add("--partial", new Option());
        add("--help", new Option());
        OPTIONS.put("-h", OPTIONS.get("--help"));
    }

    private static void add(String name, Option option) {
        option.name = name;
        OPTIONS.put(name, option);
    }

    /**
     * What an option does with its argument (null for an option without one): one switch, not a
     * lambda an option, as linking each cost every start a quarter of a millisecond.
     */
    private static void apply(Option option, Options o, String a) {
        if (option.command != null) {
            o.commands.add(new ValueCommand(option.command, a == null ? "" : a));
            return;
        }
        switch (option.name) {
            case "--headless":
                o.headless = true;
                break;
            case "--ascii":
                o.ascii = true;
                break;
            case "--no-frames":
                o.frames = false;
                break;
            case "--data":
                o.settings = o.settings.withDataDirectory(dataPath(a));
                o.dataGiven = a;
                break;
            case "--article":
                o.settings = o.settings.withArticleNumber(number(a, 1, Integer.MAX_VALUE));
                o.articleGiven = true;
                break;
            case "--uart-port":
                o.settings = o.settings.withUartPortBase(number(a, 1, MAX_UART_PORT));
                break;
            case "--uart":
                o.settings = uartTcpPort(o.settings, a);
                break;
            case "--rpc":
                o.rpcPort = RemoteAccess.port(a);
                break;
            case "--rpc-allow":
                o.rpcAllowed = RemoteAccess.parse(a);
                break;
            case "--png":
                o.png = UserFiles.userPath(a);
                o.pngGiven = a;
                break;
            case "--speed":
                o.speed = number(a, 0, MAX_SPEED);
                break;
            case "--input":
                o.inputs.add(inputArgument(a));
                break;
            case "--operator-codes":
                o.operatorCodes = operatorCodes(a);
                break;
            case "--config":
                configure(o, ConfigurationFiles.recordChain(UserFiles.userPath(a)));
                break;
            case "--config-blob":
                configure(o, ConfigurationFiles.namedBlob(a));
                break;
            case "--storage-limit":
                FileWatch.setLimit(number(a, 1, MAX_STORAGE_LIMIT));
                break;
            case "--partial":
                o.partial = true;
                break;
            case "--help":
                o.help = true;
                break;
            default:
                throw new IllegalStateException("the option " + option.name + " does nothing");
        }
    }

    /**
     * NAME=VALUE of --input, checked before anything starts: the name, and the value by the kind
     * the input is read as (a mistyped one is a wrong command line, one outside the input's range
     * refused). Only a temperature's curve waits for the controller.
     */
    private static String inputArgument(String text) {
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new UserError(ExitStatus.USAGE, "needs NAME=VALUE (S1=45C, Ga1=2.0V, IMP=on)");
        }
        String name = text.substring(0, equals).trim();
        int channel = IoTerms.inputChannel(name, IoTerms.inputChannels());
        if (channel < 0) {
            throw new UserError(ExitStatus.USAGE, (name.isEmpty() ? "no input named before \"=\"" : "no input " + name)
                    + "; the inputs are S1 to S10, Ga1, Ga1.2, Ga2, Ga2.2 and IMP");
        }
        try {
            IoTerms.checkInput(channel, text.substring(equals + 1));
        } catch (IllegalArgumentException e) {
            throw IoTerms.userError(e);
        }
        return text;
    }

    private static boolean isHelp(String word) {
        return word.equals("--help") || word.equals("-h");
    }

    /** Whether the word is one of the host's options, alone or with its =VALUE. */
    private static boolean isOption(String word) {
        int equals = word.indexOf('=');
        return OPTIONS.containsKey(equals > 0 ? word.substring(0, equals) : word);
    }

    static Options parse(String[] args) {
        return parse(args, new String[args.length]);
    }

    /**
     * The command line, parsed; {@code notUtf8} holds, by argument, how one that is not UTF-8
     * text reads with its other bytes escaped (null for UTF-8 text).
     */
    static Options parse(String[] args, String[] notUtf8) {
        Options options = new Options();
        java.util.Set<String> runningOn = new java.util.LinkedHashSet<>();
        for (int i = 0; i < args.length; i++) {
            String arg = args[i];
            String inline = null;
            int equals = arg.indexOf('=');
            if (arg.startsWith("--") && equals > 0 && OPTIONS.containsKey(arg.substring(0, equals))) {
                inline = arg.substring(equals + 1);
                arg = arg.substring(0, equals);
            }
            Option option = OPTIONS.get(arg);
            if (option == null) {
                throw unknownOption(arg);
            }
            String argument = inline;
            if (argument == null && i + 1 < args.length && isHelp(args[i + 1])) {
                // The help right after an option (in its argument's place, if it takes one) asks for
                // that option's help: --set --help, --headless --help.
                options.help = true;
                options.helpOf = option.name;
                i++;
                continue;
            }
            if (option.argument != null && argument == null) {
                // An option in its place means the argument was left out ("--data --get X" would
                // take --get as the directory and then call X an unknown option).
                boolean present = i + 1 < args.length && !(option.optionalArgument && args[i + 1].startsWith("--"))
                        && !isOption(args[i + 1]);
                if (present) {
                    argument = args[++i];
                } else if (!option.optionalArgument) {
                    throw new UserError(ExitStatus.USAGE, arg + " needs " + option.needs);
                }
            } else if (option.argument == null && argument != null) {
                throw new UserError(ExitStatus.USAGE, arg + " takes no value");
            }
            String escaped = argument == null ? null : notUtf8[i];
            if (escaped != null && FILE_OPTIONS.contains(arg)) {
                // Its other bytes became U+FFFD: it would name another file.
                throw new UserError(ExitStatus.FILE, arg + " " + (inline != null ? escaped.substring(arg.length() + 1)
                        : escaped) + ": the name holds bytes that are not UTF-8, which the host cannot use as a file"
                        + " name; rename the file or give another name");
            }
            try {
                apply(option, options, argument);
            } catch (UserError e) {
                throw new UserError(e.status, arg + " " + (argument != null && argument.isEmpty() ? "\"\"" : argument)
                        + ": " + e.getMessage());
            }
            if (option.runsOn) {
                runningOn.add(arg);
            }
            if (option.command != null && argument != null && i + 1 < args.length && !args[i + 1].startsWith("-")) {
                // A second name, not an unknown option: each value command takes one.
                throw new UserError(ExitStatus.USAGE, arg + " " + argument + " " + args[i + 1] + ": " + arg + " takes "
                        + option.command.one + "; give " + arg + " again");
            }
        }
        if (options.help) {
            // Nothing runs: how the options go together is no reason to withhold the help.
            return options;
        }
        if (!options.commands.isEmpty() && !runningOn.isEmpty()) {
            // The value commands end before a frame is drawn, a port is told or the time is run.
            List<String> named = new ArrayList<>(runningOn);
            String last = named.remove(named.size() - 1);
            throw new UserError(ExitStatus.USAGE, (named.isEmpty() ? last + " has" : String.join(", ", named) + " and "
                    + last + " have") + " no effect with " + options.commands.get(0).kind.option + ": the value options"
                    + " run the controller for their values alone and end, with no window, console, picture or"
                    + " serial port");
        }
        if (options.rpcPort >= 0 && options.settings.getUartTcpPort(options.rpcPort) < 0) {
            // Nothing could reach the server.
            throw new UserError(ExitStatus.USAGE, "--rpc: no TCP port reaches the server's serial port "
                    + options.rpcPort + "; give it one with --uart " + options.rpcPort + "=PORT (0 takes any free one)"
                    + " or --uart-port PORT, and connect tools/rpcpeer.py --port to it");
        }
        refuseSharedTcpPorts(options.settings);
        refuseTcpPortsBeyondRange(options);
        if (options.speed == 0 && !options.headless) {
            // Nothing else would run the held time.
            throw new UserError(ExitStatus.USAGE, "--speed 0 goes with the console of --headless: its commands run"
                    + " the time");
        }
        if (options.partial && options.commands.stream().noneMatch(c -> c.kind == ValueCommand.Kind.IMPORT)) {
            throw new UserError(ExitStatus.USAGE, "--partial goes with --import");
        }
        if (runningOn.contains("--rpc-allow") && options.rpcPort < 0) {
            // It would seem to let a peer in where no server is open.
            throw new UserError(ExitStatus.USAGE, "--rpc-allow goes with --rpc: without it no remote procedure server"
                    + " is open");
        }
        return options;
    }

    /**
     * The refusal of a word that is no option, with the options nearest to it (NearNames, the
     * measure of the value names; their dashes aside, which every option has), each named once
     * (--help is also -h in the table). A word's value after "=" is no part of its name.
     */
    private static UserError unknownOption(String word) {
        int equals = word.indexOf('=');
        String name = word.startsWith("-") && equals > 0 ? word.substring(0, equals) : word;
        String typed = name.replaceFirst("^-+", "");
        java.util.Set<String> bare = new java.util.LinkedHashSet<>();
        List<String> near = new ArrayList<>();
        for (Option option : new java.util.LinkedHashSet<>(OPTIONS.values())) {
            String own = option.name.substring(2);
            bare.add(own);
            if (own.equalsIgnoreCase(typed)) {
                // Its dashes or its case mistyped: that option alone.
                near.add(option.name);
            }
        }
        if (near.isEmpty()) {
            for (String close : NearNames.near(typed, bare, 3, true)) {
                near.add("--" + close);
            }
        }
        return new UserError(ExitStatus.USAGE, "unknown option " + name
                + (near.isEmpty() ? "" : "; did you mean " + String.join(", ", near) + "?"));
    }

    /** The data directory as the user wrote it; an empty name would be the current directory. */
    private static Path dataPath(String text) {
        if (text.isEmpty()) {
            throw new UserError(ExitStatus.USAGE, "an empty name is no directory (. is the one you are in)");
        }
        return UserFiles.userPath(text);
    }

    private static int number(String text, int minimum, int maximum) {
        try {
            int value = Integer.parseInt(text);
            if (value >= minimum && value <= maximum) {
                return value;
            }
        } catch (NumberFormatException e) {
            // Reported below.
        }
        throw new UserError(ExitStatus.USAGE, "needs a whole number from " + minimum + " to " + maximum);
    }

    /** {@code --uart N=PORT}: serial port N on TCP port PORT (0: any free port). */
    private static HostSettings uartTcpPort(HostSettings settings, String text) {
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new UserError(ExitStatus.USAGE, "needs N=PORT, the serial port and its TCP port");
        }
        int uart = number(text.substring(0, equals), 0, HostSettings.MAX_UART);
        if (uart >= HostSettings.BUS_PORTS && uart != RemoteAccess.PORT) {
            throw new UserError(ExitStatus.USAGE, "the controller has no serial port " + uart + ": its ports are 0 and 1"
                    + " (the device bus) and " + RemoteAccess.PORT + " (the remote procedure server's, with --rpc)");
        }
        int tcp = number(text.substring(equals + 1), 0, MAX_TCP_PORT);
        return settings.withUartTcpPort(uart, tcp);
    }

    /** The serial ports that listen on TCP when given a port: the device bus's and the server's. */
    private static final int[] TCP_SERIAL_PORTS = {0, 1, RemoteAccess.PORT};

    /** One TCP port given to two serial ports would put both on one line (the second fails to listen). */
    private static void refuseSharedTcpPorts(HostSettings settings) {
        Map<Integer, Integer> taken = new java.util.HashMap<>();
        for (int port : TCP_SERIAL_PORTS) {
            int tcp = settings.getUartTcpPort(port);
            Integer other = tcp > 0 ? taken.putIfAbsent(tcp, port) : null;
            if (other != null) {
                throw new UserError(ExitStatus.USAGE, "TCP port " + tcp + " is given to serial ports " + other + " and "
                        + port + ": each serial port needs a TCP port of its own (0 takes any free one)");
            }
        }
    }

    /**
     * With --uart-port the remote procedure server's port 4 listens 4 above the first: refused at
     * once when that is no TCP port (it failed only once ports 0 and 1 listened).
     */
    private static void refuseTcpPortsBeyondRange(Options options) {
        int base = options.settings.getUartPortBase();
        for (int port : TCP_SERIAL_PORTS) {
            boolean opens = port < HostSettings.BUS_PORTS || port == options.rpcPort;
            int tcp = options.settings.getUartTcpPort(port);
            if (opens && base > 0 && tcp > MAX_TCP_PORT) {
                throw new UserError(ExitStatus.USAGE, "--uart-port " + base + ": serial port " + port
                        + " would listen on TCP port " + tcp + ", above " + MAX_TCP_PORT + "; with --rpc the first port"
                        + " is at most " + (MAX_TCP_PORT - port));
            }
        }
    }

    /**
     * The help of one option ({@code --set --help}): its lines of the whole help and the line that
     * points to the whole help; or the whole help for null.
     */
    static void usage(PrintStream out, String option) {
        List<String> lines = usageLines();
        List<String> whole = lines.subList(0, lines.size() - 1);
        if (option == null) {
            whole.forEach(out::println);
            return;
        }
        String continued = " ".repeat(USAGE_COLUMN);
        for (int i = 0; i < whole.size(); i++) {
            String line = whole.get(i);
            if (line.equals("  " + option) || line.startsWith("  " + option + " ") || line.startsWith("  " + option + ",")) {
                out.println(line);
                for (int j = i + 1; j < whole.size() && whole.get(j).startsWith(continued); j++) {
                    out.println(whole.get(j));
                }
                break;
            }
        }
        out.println(lines.get(lines.size() - 1));
    }

    /** The column where an option's words begin in the help (their later lines are indented so). */
    private static final int USAGE_COLUMN = 20;

    /** The help's text in the host's resources, as the build took it from the source. */
    private static final String USAGE_RESOURCE = "usage.txt";
    /** Stands in the help's text for the default data directory. */
    private static final String USAGE_DATA = "@DATA@";

    /**
     * The help's lines (usage.txt beside the host's sources, which run.sh prints itself too): the
     * whole help, then, last, the line that ends an option's own help; the default data directory
     * in its place.
     */
    private static List<String> usageLines() {
        byte[] text;
        try (java.io.InputStream in = CommandLine.class.getResourceAsStream(USAGE_RESOURCE)) {
            if (in == null) {
                throw new IllegalStateException("the host's help (" + USAGE_RESOURCE + ") is missing from its classes");
            }
            text = in.readAllBytes();
        } catch (java.io.IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
        String data = HostSettings.defaultDataDirectory().toString();
        List<String> lines = new ArrayList<>();
        for (String line : new String(text, java.nio.charset.StandardCharsets.UTF_8).split("\n")) {
            lines.add(line.replace(USAGE_DATA, data));
        }
        return lines;
    }
}
