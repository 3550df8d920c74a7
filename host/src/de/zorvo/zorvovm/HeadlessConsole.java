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
    private final boolean unicode;
    private final Object signal = new Object();
    private boolean pending;

    private byte[] shownFrame;
    private int shownBacklight = -1;
    private int shownLed = -1;
    private int[] shownOutputs;

    HeadlessConsole(Controller controller, PrintStream out) {
        this.controller = controller;
        this.out = out;
        String encoding = System.getProperty("sun.stdout.encoding", Charset.defaultCharset().name());
        this.unicode = Charset.isSupported(encoding) && Charset.forName(encoding).equals(StandardCharsets.UTF_8);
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
                out.print(display.toText(frame, unicode));
                out.flush();
                shownFrame = frame;
                shownBacklight = backlight;
            }
        }
        Led led = controller.getComponent(Led.class);
        if (led != null && led.getLedState(0) != shownLed) {
            shownLed = led.getLedState(0);
            out.printf("LED pattern 0x%08X%n", shownLed);
        }
        Output output = controller.getComponent(Output.class);
        if (output != null) {
            for (int channel = 0; channel < shownOutputs.length; channel++) {
                int value = output.getOutputValue(channel);
                if (value != shownOutputs[channel]) {
                    shownOutputs[channel] = value;
                    out.printf("Output %d: %d (kind 0x%X)%n", channel, value, output.getOutputKind(channel));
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
                case "input": {
                    if (input == null || words.length < 3 || words.length > 4) {
                        out.println("Usage: input CHANNEL VALUE [KIND]");
                        return;
                    }
                    int channel = Integer.parseInt(words[1]);
                    int value = Integer.parseInt(words[2]);
                    int kind = words.length == 4 ? Integer.decode(words[3]) : input.getMainKind(channel);
                    input.setInputValue(channel, kind, value);
                    out.printf("Input %d (kind 0x%X) = %d%n", channel, kind, value);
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
                case "quit":
                case "exit":
                    System.exit(0);
                    return;
                default:
                    out.println("Commands: press|release|tap BUTTON (1-7 or " + String.join(", ", ButtonNames.NAMES)
                            + "), input CHANNEL VALUE [KIND], frame, png FILE, quit");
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
