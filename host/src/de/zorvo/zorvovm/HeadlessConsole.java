package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Buttons;
import de.zorvo.zorvovm.platform.Display;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * The host without a window: prints every new display frame as text, and changes of the LED and
 * the outputs as lines; reads commands from standard input (press buttons, set inputs).
 */
final class HeadlessConsole {
    private final Controller controller;
    private final PrintStream out;
    private final boolean ascii;
    private final IoTerms terms;
    private final CardCommands cards;
    private final Object signal = new Object();
    private boolean pending;

    private byte[] shownFrame;
    private int shownBacklight = -1;
    private int shownLed = -1;
    private int[] shownOutputs;

    HeadlessConsole(Controller controller, PrintStream out, boolean ascii) {
        this.controller = controller;
        this.out = out;
        String encoding = System.getProperty("sun.stdout.encoding", Charset.defaultCharset().name());
        boolean unicode = Charset.isSupported(encoding) && Charset.forName(encoding).equals(StandardCharsets.UTF_8);
        this.ascii = ascii || !unicode;
        ValueNames names;
        try {
            names = ValueNames.load();
        } catch (IllegalStateException e) {
            names = null;  // without the listing the inputs are shown without readings
        }
        terms = new IoTerms(controller, names);
        cards = new CardCommands(controller, names, out);
    }

    void start() {
        Display display = controller.getComponent(Display.class);
        Led led = controller.getComponent(Led.class);
        Output output = controller.getComponent(Output.class);
        Runnable wake = () -> {
            synchronized (signal) {
                pending = true;
                signal.notifyAll();
            }
        };
        for (var component : Arrays.asList(display, led, output)) {
            if (component != null) {
                component.addChangeListener(wake);
            }
        }
        if (output != null) {
            shownOutputs = new int[output.getChannelCount()];
        }
        showChanges();
        daemon("zvm-console-print", this::printLoop).start();
        daemon("zvm-console-input", this::commandLoop).start();
    }

    private void printLoop() {
        for (;;) {
            synchronized (signal) {
                while (!pending) {
                    try {
                        signal.wait();
                    } catch (InterruptedException e) {
                        return;
                    }
                }
                pending = false;
            }
            showChanges();
        }
    }

    /** Prints what changed since the last call (every frame and every LED or output change). */
    private synchronized void showChanges() {
        Display display = controller.getComponent(Display.class);
        if (display != null) {
            byte[] frame = display.getFrame();
            int backlight = display.getBacklightDuty();
            if (shownFrame == null || !Arrays.equals(frame, shownFrame) || backlight != shownBacklight) {
                long count = display.getFrameCount();
                out.println("Display " + display.getWidth() + " x " + display.getHeight() + ", frame " + count
                        + (count == 0 ? " (nothing drawn yet)" : "") + ", backlight " + backlight + "%:");
                out.print(FrameText.render(display, frame, ascii));
                out.flush();
                shownFrame = frame;
                shownBacklight = backlight;
            }
        }
        Led led = controller.getComponent(Led.class);
        // Patterns that read alike (another phase of the same blinking) are not printed again.
        if (led != null && led.getLedState(0) != shownLed) {
            String before = shownLed < 0 ? "" : IoTerms.ledText(shownLed);
            shownLed = led.getLedState(0);
            if (!IoTerms.ledText(shownLed).equals(before)) {
                out.println(IoTerms.ledText(shownLed));
            }
        }
        Output output = controller.getComponent(Output.class);
        if (output != null) {
            for (int channel = 0; channel < shownOutputs.length; channel++) {
                int value = output.getOutputValue(channel);
                if (value != shownOutputs[channel]) {
                    shownOutputs[channel] = value;
                    out.println(terms.outputText(output, channel));
                }
            }
        }
        out.flush();
    }

    private void commandLoop() {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, Charset.defaultCharset()));
        try {
            for (String line; (line = in.readLine()) != null; ) {
                String[] words = line.trim().split("\\s+");
                if (!words[0].isEmpty()) {
                    command(words);
                }
            }
        } catch (IOException e) {
            // No more commands; the controller runs on.
        }
    }

    private void command(String[] words) {
        Buttons buttons = controller.getComponent(Buttons.class);
        Input input = controller.getComponent(Input.class);
        try {
            switch (words[0]) {
                case "press":
                case "release":
                case "tap": {
                    int index = words.length == 2 ? ButtonNames.parse(words[1]) : -1;
                    if (index < 0 || buttons == null || index >= buttons.getButtonCount()) {
                        out.println("Which button? 1 to 7 or " + String.join(", ", ButtonNames.NAMES));
                        return;
                    }
                    if (!words[0].equals("release")) {
                        buttons.setPressed(index, true);
                    }
                    if (words[0].equals("tap")) {
                        Thread.sleep(100);
                    }
                    if (!words[0].equals("press")) {
                        buttons.setPressed(index, false);
                    }
                    return;
                }
                case "input":
                case "inputs": {
                    if (input == null) {
                        out.println("This controller has no inputs.");
                    } else if (words.length == 1) {
                        for (int channel = 0; channel < input.getChannelCount(); channel++) {
                            String reading = terms.reading(channel);
                            out.printf("%-6s %-12s %s%n", IoTerms.inputName(channel), IoTerms.inputText(input, channel),
                                    reading.isEmpty() || reading.startsWith("(") ? reading : "reads " + reading);
                        }
                    } else if (words.length == 3 && words[1].chars().allMatch(Character::isDigit)) {
                        // The channel number and the raw number, as the host's input holds it.
                        int channel = Integer.parseInt(words[1]);
                        int kind = input.getMainKind(channel);
                        input.setInputValue(channel, kind, Integer.parseInt(words[2]));
                        out.println(IoTerms.inputName(channel) + " = " + IoTerms.inputText(input, channel));
                    } else if (words.length == 3 || words.length == 4) {
                        int channel = IoTerms.inputChannel(words[1], input.getChannelCount());
                        if (channel < 0) {
                            out.println("Which input? S1 to S10, Ga1, Ga1.2, Ga2, Ga2.2 or IMP");
                            return;
                        }
                        String value = words.length == 4 ? words[2] + words[3] : words[2];
                        out.println(terms.setInput(input, channel, value));
                    } else {
                        out.println("Usage: input [NAME VALUE]  (input S1 45.0C, input S1 1077.9, input IMP on)");
                    }
                    return;
                }
                case "outputs": {
                    Output output = controller.getComponent(Output.class);
                    for (int channel = 0; output != null && channel < output.getChannelCount(); channel++) {
                        out.println(terms.outputText(output, channel));
                    }
                    Led led = controller.getComponent(Led.class);
                    if (led != null) {
                        out.println(IoTerms.ledText(led));
                    }
                    return;
                }
                case "frame":
                    synchronized (this) {
                        shownFrame = null;
                    }
                    showChanges();
                    return;
                case "png":
                    if (words.length != 2) {
                        out.println("Usage: png FILE");
                    } else if (DisplayImage.writePng(controller, java.nio.file.Paths.get(words[1]))) {
                        out.println("Display written to " + words[1]);
                    }
                    return;
                case "card":
                    cards.run(words);
                    return;
                case "quit":
                case "exit":
                    System.exit(0);
                    return;
                default:
                    out.println("Commands: press|release|tap BUTTON (1-7 or " + String.join(", ", ButtonNames.NAMES)
                            + "); input (lists the inputs and what the controller reads); input NAME VALUE"
                            + " (input S1 45.0C, input S1 1077.9, input IMP on); outputs; frame; png FILE; "
                            + CardCommands.USAGE + " (the memory card); quit");
            }
        } catch (NumberFormatException e) {
            out.println("Not a number: " + e.getMessage());
        } catch (IllegalArgumentException e) {
            out.println(e.getMessage());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private static Thread daemon(String name, Runnable body) {
        Thread thread = new Thread(body, name);
        thread.setDaemon(true);
        return thread;
    }
}
