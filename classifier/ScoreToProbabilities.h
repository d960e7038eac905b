#pragma once

// Turns a node's sum of weak responses into a positive and a negative probability:
// positive = 1 / (1 + e^(-2s)), negative = 1 / (1 + e^(2s)), with s clamped to [-15, 15].
void ScoreToProbabilities(float score, float& positive, float& negative);
