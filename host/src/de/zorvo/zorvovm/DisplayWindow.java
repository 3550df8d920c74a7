package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Buttons;
import de.zorvo.zorvovm.platform.Display;
import de.zorvo.zorvovm.platform.Led;

import java.awt.Color;
import java.awt.Dimension;
import java.awt.FlowLayout;
import java.awt.Font;
import java.awt.Graphics;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import java.awt.KeyboardFocusManager;
import java.awt.event.KeyEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.lang.reflect.InvocationTargetException;
import java.util.HashMap;
import java.util.Map;

import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.SwingUtilities;
import javax.swing.Timer;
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
        // A column of rows: the display, the buttons, the line of the keys, the note, and the
        // inputs and outputs, which take what the window has beyond its least size.
        JPanel main = new JPanel(new GridBagLayout()) {
            private static final long serialVersionUID = 1L;

            @Override
            public void doLayout() {
                super.doLayout();
                // Its texts' lines at this width may need more room than the window's least size.
                SwingUtilities.invokeLater(DisplayWindow.this::fitLeastSize);
            }
        };
        main.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
        GridBagConstraints row = new GridBagConstraints();
        row.gridx = 0;
        row.weightx = 1;
        row.insets = new Insets(0, 0, 4, 0);

        JComponent screen = new Screen();
        this.screen = screen;
        JComponent lamp = new Lamp();
        JPanel top = new JPanel(new FlowLayout(FlowLayout.LEFT, 8, 0));
        top.add(screen);
        top.add(lamp);
        row.anchor = GridBagConstraints.WEST;
        main.add(top, row);
        row.fill = GridBagConstraints.HORIZONTAL;
        main.add(buttonRow(), row);
        keysLabel.setName("keys");
        keysLabel.setHorizontalAlignment(JLabel.CENTER);
        keysLabel.setFont(keysLabel.getFont().deriveFont(Font.BOLD));
        main.add(keysLabel, row);
        // What an input's field set, or why it was refused: whole, in as many lines as it takes.
        WrappingText note = new WrappingText(0);
        note.setName("note");
        main.add(note, row);
        row.fill = GridBagConstraints.BOTH;
        row.weighty = 1;
        row.insets = new Insets(4, 0, 0, 0);
        main.add(WindowIo.panel(controller, led, screen::requestFocusInWindow, note), row);
        frame.setContentPane(main);
        frame.pack();
        fitLeastSize();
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

    /**
     * Holds the window at its content's least size or larger (a window manager keeps a person's
     * resizing to it): every input's name, field, unit and reading stays in sight.
     */
    private void fitLeastSize() {
        Dimension least = frame.getRootPane().getMinimumSize();
        Insets edges = frame.getInsets();
        least.width += edges.left + edges.right;
        least.height += edges.top + edges.bottom;
        if (!frame.isMinimumSizeSet() || !least.equals(frame.getMinimumSize())) {
            frame.setMinimumSize(least);
        }
    }

    /** Names in the window what the keyboard plays now. */
    private void showKeys(java.awt.Component owner) {
        if (owner instanceof JTextComponent) {
            Object input = ((JComponent) owner).getClientProperty(WindowIo.INPUT_NAME);
            keysLabel.setText("Keys: the " + input + " field (Enter sets it, Escape leaves it)");
        } else if (owner != null && SwingUtilities.getWindowAncestor(owner) == frame) {
            keysLabel.setText("Keys: the buttons (arrows, Enter = OK, Escape = back, F, 1 to 7)");
        } else {
            keysLabel.setText("Keys: none (another window has them; click the display)");
        }
    }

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
            setMinimumSize(getPreferredSize());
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
            setMinimumSize(getPreferredSize());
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
