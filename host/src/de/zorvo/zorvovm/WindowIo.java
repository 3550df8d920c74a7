package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;

import java.awt.Color;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import java.awt.event.ActionEvent;
import java.awt.event.FocusAdapter;
import java.awt.event.FocusEvent;
import java.awt.event.KeyEvent;
import java.util.ArrayList;
import java.util.List;

import javax.swing.AbstractAction;
import javax.swing.BorderFactory;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JTextField;
import javax.swing.KeyStroke;
import javax.swing.SwingUtilities;
import javax.swing.Timer;
import javax.swing.UIManager;
import javax.swing.border.TitledBorder;

/**
 * The window's inputs and outputs. An input a row: its name, the field that sets it, its unit and
 * what the controller reads; these keep their widths at any size the window takes, and the
 * readings take what the window has beyond. The outputs and the LED in words, in a column of a
 * fixed width whose texts wrap, so that whatever they say they never take the inputs' room. What
 * an input's field set or why it was refused stands whole in a note of the window.
 */
final class WindowIo {
    /** The client property of an input field: the input's name. */
    static final String INPUT_NAME = "zorvovm.input";
    private static final Color REFUSED = new Color(0xFF, 0xD0, 0xD0);
    private static final Color REFUSAL_TEXT = new Color(0xA0, 0x00, 0x00);
    /**
     * The readings' least width keeps a sensor's reading whole; the window opens with room for a
     * direct sensor's.
     */
    private static final String LEAST_READING = "-888.8 \u00b0C (Pt1000)";
    private static final String OPENING_READING = "999.9 \u00b0C (direct sensor: no sensor set up)";
    /** The outputs' column is as wide as a signal output's line that is on. */
    private static final String OUTPUT_LINE = "output A (0-10 V) on (100 %)";

    private final Controller controller;
    private final Led led;
    /** Gives the keys back to the buttons (after Enter or Escape in a field). */
    private final Runnable keysBack;
    /** Says what a field set or why it was refused. */
    private final WrappingText note;
    private final List<Runnable> refreshes = new ArrayList<>();

    private WindowIo(Controller controller, Led led, Runnable keysBack, WrappingText note) {
        this.controller = controller;
        this.led = led;
        this.keysBack = keysBack;
        this.note = note;
    }

    /**
     * The inputs beside the outputs, refreshed from the controller once a second (its outputs also
     * when they change); the note tells what a field set or refused.
     */
    static JComponent panel(Controller controller, Led led, Runnable keysBack, WrappingText note) {
        return new WindowIo(controller, led, keysBack, note).build();
    }

    private JComponent build() {
        JPanel panel = new JPanel(new GridBagLayout());
        Input input = controller.getComponent(Input.class);
        Output output = controller.getComponent(Output.class);
        ValueNames names;
        try {
            names = ValueNames.load();
        } catch (IllegalStateException e) {
            names = null;  // without the listing the inputs are shown without readings
        }
        IoTerms terms = new IoTerms(controller, names);
        GridBagConstraints at = new GridBagConstraints();
        at.gridy = 0;
        at.fill = GridBagConstraints.BOTH;
        at.weighty = 1;
        if (input != null) {
            at.weightx = 1;
            panel.add(inputs(input, terms), at);
        }
        if (output != null) {
            at.weightx = 0;
            at.insets = new Insets(0, input != null ? 8 : 0, 0, 0);
            panel.add(outputs(output, terms), at);
        }
        // The readings follow the controller's once a second; the values are read on this thread
        // through the host's calls, which wait for the controller's threads to be idle.
        Runnable all = () -> refreshes.forEach(Runnable::run);
        all.run();
        new Timer(1000, e -> all.run()).start();
        return panel;
    }

    private JComponent inputs(Input input, IoTerms terms) {
        JPanel inputs = new TitledPanel("Inputs (Enter sets; S1 .. S10 also take 20.5C)");
        GridBagConstraints at = new GridBagConstraints();
        at.insets = new Insets(1, 4, 1, 4);
        at.anchor = GridBagConstraints.WEST;
        at.gridy = 0;
        String[] headings = {"input", "value", "", "controller reads"};
        for (int column = 0; column < headings.length; column++) {
            JLabel label = new JLabel(headings[column]);
            label.setFont(label.getFont().deriveFont(Font.ITALIC));
            at.gridx = column;
            inputs.add(label, at);
        }
        for (int channel : IoTerms.listingOrder(input.getChannelCount())) {
            at.gridy++;
            inputRow(inputs, at, input, terms, channel);
        }
        // The rows stand at the top; what height the window has beyond is left below them.
        at.gridy++;
        at.weighty = 1;
        inputs.add(new JLabel(), at);
        return inputs;
    }

    /** An input's row: its name, field, unit and reading, in the columns of {@code at}'s row. */
    private void inputRow(JPanel inputs, GridBagConstraints at, Input input, IoTerms terms, int channel) {
        String name = IoTerms.inputName(channel);
        int kind = input.getMainKind(channel);
        JLabel label = new JLabel(name);
        label.setFont(label.getFont().deriveFont(Font.BOLD));
        label.setName(name + " name");
        at.gridx = 0;
        inputs.add(label, at);

        JTextField field = new JTextField(stripUnit(IoTerms.inputText(input, channel)), 8);
        String hint = name + " in " + IoTerms.inputUnit(kind)
                + (kind == IoTerms.KIND_RESISTANCE ? ", or a temperature such as 20.5C" : "");
        field.setName(name + " value");
        field.setHorizontalAlignment(JTextField.RIGHT);
        field.setToolTipText(hint);
        field.setMinimumSize(field.getPreferredSize());
        field.putClientProperty(INPUT_NAME, name);
        // A field taken by a click or by Tab holds its whole text selected: what is typed replaces
        // it. The focus comes after the mouse's press placed the caret, and before the keys typed
        // meanwhile (the focus manager holds them back until it moved).
        field.addFocusListener(new FocusAdapter() {
            @Override
            public void focusGained(FocusEvent e) {
                field.selectAll();
            }
        });
        // Escape leaves the field as the input is, and gives the keys back to the buttons.
        field.getInputMap(JComponent.WHEN_FOCUSED).put(KeyStroke.getKeyStroke(KeyEvent.VK_ESCAPE, 0), "leave");
        field.getActionMap().put("leave", new AbstractAction() {
            private static final long serialVersionUID = 1L;

            @Override
            public void actionPerformed(ActionEvent e) {
                field.setText(stripUnit(IoTerms.inputText(input, channel)));
                field.setBackground(UIManager.getColor("TextField.background"));
                field.setToolTipText(hint);
                if (name.equals(note.getClientProperty(INPUT_NAME))) {
                    tell(null, "", false);
                }
                keysBack.run();
            }
        });
        at.gridx = 1;
        inputs.add(field, at);

        JLabel unit = new JLabel(IoTerms.inputUnit(kind));
        unit.setName(name + " unit");
        at.gridx = 2;
        inputs.add(unit, at);

        JLabel reading = new JLabel(" ");
        reading.setName(name + " reading");
        FontMetrics metrics = reading.getFontMetrics(reading.getFont());
        int height = reading.getPreferredSize().height;
        reading.setMinimumSize(new Dimension(metrics.stringWidth(LEAST_READING), height));
        reading.setPreferredSize(new Dimension(metrics.stringWidth(OPENING_READING), height));
        at.gridx = 3;
        at.weightx = 1;
        at.fill = GridBagConstraints.HORIZONTAL;
        inputs.add(reading, at);
        at.weightx = 0;
        at.fill = GridBagConstraints.NONE;

        field.addActionListener(e -> {
            try {
                String set = terms.setInput(input, channel, field.getText());
                field.setText(stripUnit(IoTerms.inputText(input, channel)));
                field.setToolTipText(set);
                field.setBackground(UIManager.getColor("TextField.background"));
                tell(name, set, false);
            } catch (IllegalArgumentException problem) {
                field.setToolTipText(problem.getMessage());
                field.setBackground(REFUSED);
                tell(name, "Not set: " + problem.getMessage(), true);
            }
            // Set or refused (the field and the note show which), the keys play the buttons again.
            keysBack.run();
        });
        refreshes.add(() -> {
            String text = terms.reading(channel);
            reading.setText(text.isEmpty() ? " " : text);
            // A reading wider than its column is cut: the whole of it shows when pointed at.
            reading.setToolTipText(text.isEmpty() ? null : text);
        });
    }

    /** Puts what a field did into the note (for that input, or null). */
    private void tell(String input, String text, boolean refusal) {
        note.putClientProperty(INPUT_NAME, input);
        note.setForeground(refusal ? REFUSAL_TEXT : UIManager.getColor("Label.foreground"));
        note.showText(text);
    }

    private JComponent outputs(Output output, IoTerms terms) {
        JPanel outputs = new TitledPanel("Outputs");
        // A space's room beyond the line's: the text's views keep some at a line's end.
        FontMetrics metrics = outputs.getFontMetrics(UIManager.getFont("Label.font"));
        int width = metrics.stringWidth(OUTPUT_LINE + " ");
        GridBagConstraints at = new GridBagConstraints();
        at.insets = new Insets(1, 4, 1, 4);
        at.anchor = GridBagConstraints.NORTHWEST;
        at.gridx = 0;
        WrappingText[] lines = new WrappingText[output.getChannelCount()];
        for (int channel = 0; channel < lines.length; channel++) {
            lines[channel] = new WrappingText(width);
            lines[channel].setName(IoTerms.outputName(channel));
            at.gridy = channel;
            outputs.add(lines[channel], at);
        }
        WrappingText ledLine = new WrappingText(width);
        ledLine.setName("LED");
        at.gridy = lines.length;
        outputs.add(ledLine, at);
        at.gridy++;
        at.weighty = 1;
        outputs.add(new JLabel(), at);
        Runnable refresh = () -> {
            for (int channel = 0; channel < lines.length; channel++) {
                lines[channel].showText(terms.outputText(output, channel));
            }
            ledLine.showText(led != null ? IoTerms.ledText(led) : "");
        };
        refreshes.add(refresh);
        output.addChangeListener(() -> SwingUtilities.invokeLater(refresh));
        return outputs;
    }

    private static String stripUnit(String text) {
        int space = text.indexOf(' ');
        return space > 0 ? text.substring(0, space) : text;
    }

    /** A panel with a titled border, at least as wide as its title. */
    private static final class TitledPanel extends JPanel {
        private static final long serialVersionUID = 1L;

        TitledPanel(String title) {
            super(new GridBagLayout());
            setBorder(BorderFactory.createTitledBorder(title));
        }

        @Override
        public Dimension getMinimumSize() {
            return withTitle(super.getMinimumSize());
        }

        @Override
        public Dimension getPreferredSize() {
            return withTitle(super.getPreferredSize());
        }

        private Dimension withTitle(Dimension size) {
            int title = ((TitledBorder) getBorder()).getMinimumSize(this).width;
            return new Dimension(Math.max(size.width, title), size.height);
        }
    }
}
