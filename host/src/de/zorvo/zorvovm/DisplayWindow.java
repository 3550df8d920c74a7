package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Buttons;
import de.zorvo.zorvovm.platform.Display;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;

import java.awt.BorderLayout;
import java.awt.Color;
import java.awt.Dimension;
import java.awt.FlowLayout;
import java.awt.Font;
import java.awt.Graphics;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.GridLayout;
import java.awt.Insets;
import java.awt.KeyboardFocusManager;
import java.awt.event.KeyEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.lang.reflect.InvocationTargetException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JTextField;
import javax.swing.SwingUtilities;
import javax.swing.Timer;
import javax.swing.UIManager;
import javax.swing.WindowConstants;
import javax.swing.text.JTextComponent;

/**
 * The host's window: the display scaled up with its backlight, the LED, the seven buttons (also
 * on the keyboard), the inputs to set and the outputs to watch.
 */
final class DisplayWindow {
    private static final int SCALE = 4;
    /** A key released and pressed again within this time is the keyboard's repeat, not a release. */
    private static final int RELEASE_DELAY_MS = 40;
    private static final Color[] LED_COLOURS = {Color.RED, new Color(0xFF, 0xA0, 0x00), Color.GREEN, Color.WHITE};

    private final Controller controller;
    private final Display display;
    private final Led led;
    private final Buttons buttons;
    private final Map<Integer, Timer> pendingReleases = new HashMap<>();
    /** Keys pressed while the buttons had the keys: only their release releases a button. */
    private final java.util.Set<Integer> heldKeys = new java.util.HashSet<>();
    /** The display, which takes the keys back from an input field. */
    private JComponent screen;
    /** Says which has the keys: the buttons, an input field, or nothing (another window is active). */
    private final JLabel keysLabel = new JLabel(" ");
    /** Set on the event thread when the window is built. */
    private volatile JFrame frame;

    private DisplayWindow(Controller controller) {
        this.controller = controller;
        display = controller.getComponent(Display.class);
        led = controller.getComponent(Led.class);
        buttons = controller.getComponent(Buttons.class);
    }

    /**
     * Opens the window; throws when this machine cannot show one. From then on a lost display
     * stops the host (DisplayLoss).
     */
    static void open(Controller controller) throws InterruptedException, InvocationTargetException {
        DisplayWindow window = new DisplayWindow(controller);
        SwingUtilities.invokeAndWait(window::build);
        // Where DisplayLoss.prepare could not watch the display from its opening: AWT has it open by
        // now, and its own handler of a broken connection set.
        DisplayLoss.watch();
        // Another X client may destroy the window while the display runs on.
        DisplayLoss.watchWindow(window.frame);
    }

    private void build() {
        JFrame frame = new JFrame("Controller");
        this.frame = frame;
        // Closing the window ends the host as the end of the console's input does.
        frame.setDefaultCloseOperation(WindowConstants.DO_NOTHING_ON_CLOSE);
        frame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e) {
                StopState.request(ExitStatus.OK);
            }
        });
        JPanel main = new JPanel(new BorderLayout(8, 8));
        main.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));

        JComponent screen = new Screen();
        this.screen = screen;
        JComponent lamp = new Lamp();
        JPanel top = new JPanel(new FlowLayout(FlowLayout.LEFT, 8, 0));
        top.add(screen);
        top.add(lamp);
        main.add(top, BorderLayout.NORTH);
        JPanel middle = new JPanel(new BorderLayout(0, 4));
        middle.add(buttonRow(), BorderLayout.NORTH);
        keysLabel.setHorizontalAlignment(JLabel.CENTER);
        keysLabel.setFont(keysLabel.getFont().deriveFont(Font.BOLD));
        middle.add(keysLabel, BorderLayout.SOUTH);
        main.add(middle, BorderLayout.CENTER);
        main.add(ioPanel(), BorderLayout.SOUTH);
        frame.setContentPane(main);
        frame.pack();
        frame.setLocationByPlatform(true);
        frame.setVisible(true);

        if (display != null) {
            display.addChangeListener(() -> SwingUtilities.invokeLater(screen::repaint));
        }
        // The LED blinks by itself: repaint it a few times a second.
        new Timer(100, e -> lamp.repaint()).start();
        KeyboardFocusManager focus = KeyboardFocusManager.getCurrentKeyboardFocusManager();
        focus.addKeyEventDispatcher(this::key);
        focus.addPropertyChangeListener("focusOwner", e -> showKeys(focus.getFocusOwner()));
        showKeys(focus.getFocusOwner());
        screen.requestFocusInWindow();
    }

    /** Names in the window what the keyboard plays now. */
    private void showKeys(java.awt.Component owner) {
        if (owner instanceof JTextComponent) {
            Object input = ((JComponent) owner).getClientProperty(INPUT_NAME);
            keysLabel.setText("Keys: the " + input + " field (Enter sets it, Escape leaves it)");
        } else if (owner != null && SwingUtilities.getWindowAncestor(owner) == frame) {
            keysLabel.setText("Keys: the buttons (arrows, Enter = OK, Escape = back, F, 1 to 7)");
        } else {
            keysLabel.setText("Keys: none (another window has them; click the display)");
        }
    }

    /** The client property of an input field: the input's name. */
    private static final String INPUT_NAME = "zorvovm.input";

    private JComponent buttonRow() {
        JPanel row = new JPanel(new FlowLayout(FlowLayout.CENTER, 4, 0));
        int count = buttons != null ? buttons.getButtonCount() : 0;
        for (int i = 0; i < count && i < ButtonNames.LABELS.length; i++) {
            int index = i;
            JButton button = new JButton(ButtonNames.LABELS[i]);
            button.setToolTipText(ButtonNames.NAMES[i] + " (button " + (i + 1) + ")");
            button.setFocusable(false);
            button.addMouseListener(new MouseAdapter() {
                @Override
                public void mousePressed(MouseEvent e) {
                    buttons.setPressed(index, true);
                }

                @Override
                public void mouseReleased(MouseEvent e) {
                    buttons.setPressed(index, false);
                }
            });
            row.add(button);
        }
        return row;
    }

    private JComponent ioPanel() {
        JPanel panel = new JPanel(new BorderLayout(8, 0));
        Input input = controller.getComponent(Input.class);
        Output output = controller.getComponent(Output.class);
        ValueNames names;
        try {
            names = ValueNames.load();
        } catch (IllegalStateException e) {
            names = null;  // without the listing the inputs are shown without readings
        }
        IoTerms terms = new IoTerms(controller, names);
        List<Runnable> refreshes = new ArrayList<>();
        if (input != null) {
            JPanel inputs = new JPanel(new GridBagLayout());
            inputs.setBorder(BorderFactory.createTitledBorder("Inputs (Enter sets; S1 .. S10 also take 20.5C)"));
            GridBagConstraints at = new GridBagConstraints();
            at.insets = new Insets(1, 4, 1, 4);
            at.anchor = GridBagConstraints.WEST;
            at.gridy = 0;
            for (String heading : new String[] {"input", "value", "", "controller reads"}) {
                JLabel label = new JLabel(heading);
                label.setFont(label.getFont().deriveFont(Font.ITALIC));
                inputs.add(label, at);
            }
            int row = 0;
            for (int channel : IoTerms.listingOrder(input.getChannelCount())) {
                int current = channel;
                int kind = input.getMainKind(channel);
                at.gridy = ++row;
                JLabel name = new JLabel(IoTerms.inputName(channel));
                name.setFont(name.getFont().deriveFont(Font.BOLD));
                inputs.add(name, at);
                JTextField field = new JTextField(stripUnit(IoTerms.inputText(input, channel)), 8);
                field.setHorizontalAlignment(JTextField.RIGHT);
                field.setToolTipText(IoTerms.inputName(channel) + " in " + IoTerms.inputUnit(kind)
                        + (kind == IoTerms.KIND_RESISTANCE ? ", or a temperature such as 20.5C" : ""));
                field.putClientProperty(INPUT_NAME, IoTerms.inputName(channel));
                // Escape leaves the field as the input is, and gives the keys back to the buttons.
                field.getInputMap(JComponent.WHEN_FOCUSED).put(javax.swing.KeyStroke.getKeyStroke(KeyEvent.VK_ESCAPE, 0),
                        "leave");
                field.getActionMap().put("leave", new javax.swing.AbstractAction() {
                    private static final long serialVersionUID = 1L;

                    @Override
                    public void actionPerformed(java.awt.event.ActionEvent e) {
                        field.setText(stripUnit(IoTerms.inputText(input, current)));
                        field.setBackground(UIManager.getColor("TextField.background"));
                        screen.requestFocusInWindow();
                    }
                });
                inputs.add(field, at);
                JLabel unit = new JLabel(IoTerms.inputUnit(kind));
                inputs.add(unit, at);
                JLabel reading = new JLabel(" ");
                reading.setPreferredSize(new Dimension(190, reading.getPreferredSize().height));
                inputs.add(reading, at);
                field.addActionListener(e -> {
                    try {
                        String set = terms.setInput(input, current, field.getText());
                        field.setText(stripUnit(IoTerms.inputText(input, current)));
                        field.setToolTipText(set);
                        field.setBackground(UIManager.getColor("TextField.background"));
                    } catch (IllegalArgumentException problem) {
                        field.setToolTipText(problem.getMessage());
                        field.setBackground(new Color(0xFF, 0xD0, 0xD0));
                        reading.setText(problem.getMessage());
                    }
                    // Set or refused (the field shows which), the keys play the buttons again.
                    screen.requestFocusInWindow();
                });
                refreshes.add(() -> {
                    if (field.getBackground().getRed() != 0xFF || field.getBackground().getGreen() != 0xD0) {
                        reading.setText(terms.reading(current));
                    }
                });
            }
            panel.add(inputs, BorderLayout.CENTER);
        }
        if (output != null) {
            JPanel outputs = new JPanel(new GridLayout(0, 1, 4, 2));
            outputs.setBorder(BorderFactory.createTitledBorder("Outputs"));
            JLabel[] labels = new JLabel[output.getChannelCount()];
            for (int channel = 0; channel < labels.length; channel++) {
                labels[channel] = new JLabel();
                outputs.add(labels[channel]);
            }
            JLabel ledLabel = new JLabel();
            outputs.add(ledLabel);
            Runnable refresh = () -> {
                for (int channel = 0; channel < labels.length; channel++) {
                    labels[channel].setText(terms.outputText(output, channel));
                }
                ledLabel.setText(led != null ? IoTerms.ledText(led) : "");
            };
            refreshes.add(refresh);
            output.addChangeListener(() -> SwingUtilities.invokeLater(refresh));
            panel.add(outputs, BorderLayout.EAST);
        }
        // The readings follow the controller's once a second; the values are read on this thread
        // through the host's calls, which wait for the controller's threads to be idle.
        Runnable all = () -> refreshes.forEach(Runnable::run);
        all.run();
        new Timer(1000, e -> all.run()).start();
        return panel;
    }

    private static String stripUnit(String text) {
        int space = text.indexOf(' ');
        return space > 0 ? text.substring(0, space) : text;
    }

    /**
     * Keys of the buttons, unless an input field has the focus (Enter or Escape in it, or a click on
     * the display, gives them back); the keyboard's own repeat does not release a held button, and
     * a key's release whose press went to a field (the Enter that set it) releases none.
     */
    private boolean key(KeyEvent event) {
        if (KeyboardFocusManager.getCurrentKeyboardFocusManager().getFocusOwner() instanceof JTextComponent) {
            return false;
        }
        int index = buttonOf(event);
        if (index < 0 || buttons == null || index >= buttons.getButtonCount()) {
            return false;
        }
        int code = event.getKeyCode();
        if (event.getID() == KeyEvent.KEY_PRESSED) {
            Timer release = pendingReleases.remove(code);
            if (release != null) {
                release.stop();
            }
            heldKeys.add(code);
            buttons.setPressed(index, true);
            return true;
        }
        if (event.getID() == KeyEvent.KEY_RELEASED) {
            if (!heldKeys.contains(code)) {
                return true;
            }
            Timer release = new Timer(RELEASE_DELAY_MS, e -> {
                pendingReleases.remove(code);
                heldKeys.remove(code);
                buttons.setPressed(index, false);
            });
            release.setRepeats(false);
            Timer previous = pendingReleases.put(code, release);
            if (previous != null) {
                previous.stop();
            }
            release.start();
            return true;
        }
        return false;
    }

    private static int buttonOf(KeyEvent event) {
        switch (event.getKeyCode()) {
            case KeyEvent.VK_LEFT:
                return 0;
            case KeyEvent.VK_RIGHT:
                return 1;
            case KeyEvent.VK_UP:
                return 2;
            case KeyEvent.VK_DOWN:
                return 3;
            case KeyEvent.VK_ENTER:
                return 4;
            case KeyEvent.VK_ESCAPE:
            case KeyEvent.VK_BACK_SPACE:
                return 5;
            case KeyEvent.VK_F:
                return 6;
            default:
                int digit = event.getKeyCode() - KeyEvent.VK_1;
                return digit >= 0 && digit < 7 ? digit : -1;
        }
    }

    /** The display, each pixel a square of SCALE x SCALE. */
    private final class Screen extends JComponent {
        private static final long serialVersionUID = 1L;

        Screen() {
            int width = display != null ? display.getWidth() : 128;
            int height = display != null ? display.getHeight() : 64;
            setPreferredSize(new Dimension(width * SCALE, height * SCALE));
            setFocusable(true);
            addMouseListener(new MouseAdapter() {
                @Override
                public void mousePressed(MouseEvent e) {
                    requestFocusInWindow();
                }
            });
        }

        @Override
        protected void paintComponent(Graphics g) {
            if (display == null) {
                return;
            }
            DisplayImage.paint(g, display, display.getFrame(), display.getBacklightDuty(), SCALE);
        }
    }

    /** The LED: the colours of the channels lit in the current blink phase. */
    private final class Lamp extends JComponent {
        private static final long serialVersionUID = 1L;

        Lamp() {
            setPreferredSize(new Dimension(24, 24));
        }

        @Override
        protected void paintComponent(Graphics g) {
            int lit = led != null ? led.litChannels(0, System.nanoTime()) : 0;
            int red = 0;
            int green = 0;
            int blue = 0;
            int count = 0;
            for (int channel = 0; channel < LED_COLOURS.length; channel++) {
                if ((lit >> channel & 1) != 0) {
                    red += LED_COLOURS[channel].getRed();
                    green += LED_COLOURS[channel].getGreen();
                    blue += LED_COLOURS[channel].getBlue();
                    count++;
                }
            }
            g.setColor(count == 0 ? Color.DARK_GRAY : new Color(red / count, green / count, blue / count));
            g.fillOval(2, 2, 20, 20);
        }
    }
}
