import { expect, it } from "vitest";
import { codeDigits } from "./loginRules";

it("a code keeps its digits, six at the most, whatever was typed or pasted around them", () => {
  const typed = ["123456", "123 456", "12-34-56", "1234567", "code: 98 76", "abc"];
  expect(typed.map(codeDigits)).toEqual(["123456", "123456", "123456", "123456", "9876", ""]);
});
