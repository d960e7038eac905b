#pragma once

class CSampleSet;

// Trains the colour and the gradient tree from the sample set's feature rows, each row with
// the label of the sample it came from. True when both roots trained.
bool TrainClassifiers(CSampleSet& set);
